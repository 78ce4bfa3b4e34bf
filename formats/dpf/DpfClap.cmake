# The CLAP target that DPF 1.6's CMake module lacks, built from DPF's own
# sources with DPF's own helpers, the way its LV2 and VST3 targets are.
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
endfunction()
