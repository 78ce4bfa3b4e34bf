# Every place where the modules depend on the text of DPF 1.6 rather than on
# its plug-in interface, in this one folder. Each is checked against the DPF
# installed when the tree is configured: if DPF's code is not what a change
# expects, configuring stops, rather than build a module that hangs a host
# or describes itself wrongly. Each file says which host needs it, why, and
# what would let it go. The checks alone, on another DPF:
#   cmake -DDPF_ROOT=... -P formats/dpf/adaptations/Adaptations.cmake
#
#   Vst3ProgramChange.cmake, Vst3Main.cpp, Vst3State.h
#       the VST3 wrapper, built from a copy with the program change made
#       safe for Ardour 7.3 and a state checked whole before DPF reads it
#   Lv2Description.cmake
#       DPF's generated turtle edited after the build: no required feature,
#       the kxstudio program interfaces typed, the version in the manifest,
#       the project, the bypass port optional
#   Lv2Entry.cpp
#       our lv2_descriptor in front of DPF's, with stand-ins for the
#       features DPF insists on, and a restore checked before DPF sees it
#   Lv2Presets.cpp
#       presets.ttl written in place of DPF's
#   ClapTarget.cmake, ClapEntry.cpp
#       the CLAP target, from DPF's private CMake helpers, with our entry in
#       front of DPF's so that a state is checked whole before DPF reads it

# Stops configuring unless FILE (under DPF's root) holds every TEXT given,
# each whole (read by argument, since code holds semicolons).
function(corvalen_dpf_expect FILE WHAT)
  set(path ${DPF_ROOT}/${FILE})
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  endif()
  file(READ ${path} source)
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE 2 ${last})
    set(text "${ARGV${i}}")
    string(FIND "${source}" "${text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${path} is not the code this tree adapts (${WHAT}, see formats/dpf/adaptations/); it lacks:\n${text}")
    endif()
  endforeach()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/Vst3ProgramChange.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/ClapTarget.cmake)

# Lv2Entry.cpp: DPF's entry keeps its body under another name, and the
# features it refuses to start without are the three it stands in for.
corvalen_dpf_expect(distrho/src/DistrhoPluginLV2.cpp "the LV2 entry and the features it requires"
  "const LV2_Descriptor* lv2_descriptor(uint32_t index)"
  "Options feature missing, cannot continue!"
  "URID Map feature missing, cannot continue!"
  "Worker feature missing, cannot continue!")
# Lv2Description.cmake edits the text these lines of DPF's generator write.
corvalen_dpf_expect(distrho/src/DistrhoPluginLV2export.cpp "the LV2 description's generator"
  [=[manifestString += "    rdfs:seeAlso <" + pluginTTL + "> .\n";]=]
  [=[addAttribute(pluginString, "lv2:optionalFeature", lv2ManifestPluginOptionalFeatures, 4);]=]
  [=[addAttribute(pluginString, "lv2:requiredFeature", lv2ManifestPluginRequiredFeatures, 4);]=]
  [=[pluginString += "        lv2:designation lv2:enabled ;\n";]=]
  [=[pluginString += "    lv2:microVersion " + String(microVersion) + " ;\n";]=]
  [=[pluginString += "    lv2:minorVersion " + String(minorVersion) + " .\n";]=])
# Lv2Presets.cpp names each preset as DPF's manifest lists it.
corvalen_dpf_expect(distrho/src/DistrhoPluginLV2export.cpp "the LV2 presets' names"
  [=[std::snprintf(strBuf, 0xff, "%03i", i+1);]=]
  [=[presetString  = "<" DISTRHO_PLUGIN_URI + presetSeparator + "preset" + strBuf + ">\n";]=]
  [=[presetString += "    rdfs:seeAlso <presets.ttl> .\n";]=])

# The LV2 entry, the edits of the description and the presets, on the LV2
# target NAME-lv2 that dpf_add_plugin made.
function(corvalen_dpf_lv2 NAME)
  set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(bundle ${PROJECT_BINARY_DIR}/bin/${NAME}.lv2)

  target_sources(${NAME}-lv2 PRIVATE ${here}/Lv2Entry.cpp)
  target_compile_definitions(${NAME}-lv2 PRIVATE lv2_descriptor=dpf_lv2_descriptor)

  add_custom_command(TARGET ${NAME}-lv2 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DBUNDLE=${bundle} -DNAME=${NAME} -DURI=${CORVALEN_LV2_URI}
      -DVERSION=${CORVALEN_LV2_VERSION} -DPROJECT=${PROJECT_NAME} -DVENDOR=${CORVALEN_VENDOR}
      -DLICENSE=${CORVALEN_LICENSE_URI} -P ${here}/Lv2Description.cmake)

  add_executable(corvalen_lv2_presets ${here}/Lv2Presets.cpp)
  target_include_directories(corvalen_lv2_presets PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR})
  target_link_libraries(corvalen_lv2_presets PRIVATE corvalen_core)
  add_dependencies(${NAME}-lv2 corvalen_lv2_presets)
  add_custom_command(TARGET ${NAME}-lv2 POST_BUILD
    COMMAND corvalen_lv2_presets ${bundle}/presets.ttl)
endfunction()
