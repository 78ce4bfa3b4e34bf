# cmake -DTTL=Corvalen_dsp.ttl -P lv2-unrequire-worker.cmake
# Takes the worker feature out of the required features of DPF's generated
# description (see dpf/Lv2Entry.cpp for why). It is not listed as optional
# either: lv2file (0.95) hands a damaged feature list to a plug-in that
# names the worker at all.
cmake_policy(VERSION 3.20)
set(worker "<http://lv2plug.in/ns/ext/worker#schedule>")
file(READ ${TTL} ttl)
string(REGEX REPLACE " ,\n[ ]+${worker} ;" " ;" edited "${ttl}")
if(edited STREQUAL ttl OR edited MATCHES "worker#schedule")
  message(FATAL_ERROR "${TTL}: the worker is not where DPF puts it; nothing changed")
endif()
file(WRITE ${TTL} "${edited}")
