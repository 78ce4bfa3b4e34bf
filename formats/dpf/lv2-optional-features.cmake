# cmake -DTTL=Corvalen_dsp.ttl -P lv2-optional-features.cmake
# Takes the required features out of DPF's generated description and lists
# options and the URID map as optional (see dpf/Lv2Entry.cpp for why). The
# worker is not listed at all: lv2file (0.95) hands a damaged feature list
# to a plug-in that names it.
cmake_policy(VERSION 3.20)
file(READ ${TTL} ttl)
string(REGEX REPLACE "    lv2:requiredFeature [^;]*;\n\n" "" edited "${ttl}")
string(REPLACE "    lv2:optionalFeature "
  "    lv2:optionalFeature opts:options ,\n                        <http://lv2plug.in/ns/ext/urid#map> ,\n                        "
  edited "${edited}")
if(edited STREQUAL ttl OR edited MATCHES "requiredFeature|worker#schedule")
  message(FATAL_ERROR "${TTL}: the features are not where DPF puts them; nothing changed")
endif()
file(WRITE ${TTL} "${edited}")
