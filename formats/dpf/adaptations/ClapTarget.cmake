# The CLAP target that DPF 1.6's CMake module lacks (its makefiles build
# CLAP, its dpf_add_plugin does not), built from DPF's own sources with
# DPF's own helpers, the way its LV2 and VST3 targets are. Bitwig Studio,
# REAPER and Qtractor load it on Linux, Bitwig and REAPER on 64-bit Windows.
# The helpers are DPF's private functions: configuring stops if they are not
# the ones this was written against. It can go once dpf_add_plugin takes
# TARGETS clap.
corvalen_dpf_expect(cmake/DPF-plugin.cmake "the CMake helpers the CLAP target uses"
  "function(dpf__add_module NAME)"
  "function(dpf__add_plugin_main NAME TARGET)"
  "function(dpf__set_module_export_list NAME EXPORTS)"
  "function(dpf__add_ui_main NAME TARGET HAS_UI)"
  [=[/utils/symbols/${EXPORTS}.version"]=])
corvalen_dpf_expect(utils/symbols/clap.version "the CLAP module's export list" "clap_entry")

function(corvalen_dpf_clap NAME)
  dpf__add_module("${NAME}-clap")
  dpf__add_plugin_main("${NAME}-clap" "clap")
  dpf__set_module_export_list("${NAME}-clap" "clap")
  target_link_libraries("${NAME}-clap" PRIVATE "${NAME}-dsp")
  get_target_property(ui_type "${NAME}-ui" TYPE)
  if(NOT ui_type STREQUAL "INTERFACE_LIBRARY")
    dpf__add_ui_main("${NAME}-clap" "clap" ON)
    target_link_libraries("${NAME}-clap" PRIVATE "${NAME}-ui")
  endif()
  set_target_properties("${NAME}-clap" PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin"
    RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin"
    ARCHIVE_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/obj/clap"
    OUTPUT_NAME "${NAME}"
    PREFIX ""
    SUFFIX ".clap")

  # Our CLAP entry in front of DPF's, which keeps its own under another
  # name: the state checked whole before DPF applies it (ClapEntry.cpp).
  target_sources("${NAME}-clap" PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ClapEntry.cpp)
  target_compile_definitions("${NAME}-clap" PRIVATE clap_entry=dpf_clap_entry)
  if(WIN32)
    # DPF marks its entry dllexport whatever its name, and MinGW's linker
    # exports such a name beside the export list: here nothing is marked,
    # and the list (DPF's clap.def) exports the one entry, ours.
    target_compile_definitions("${NAME}-clap" PRIVATE dllexport=)
  endif()
endfunction()
