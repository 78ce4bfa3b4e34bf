# cmake -DADAPTATIONS=formats/dpf/adaptations/Adaptations.cmake -DDPF=/usr/share/dpf
#       -DWORK=dir -P CheckAdaptations.cmake
# The adaptations' checks on copies of DPF's files: the copies as installed
# pass; each with one text a change depends on altered must stop, naming
# the file. One case per adaptation: a change whose check was lost, or that
# checks another file than the one it edits, fails here.
cmake_policy(VERSION 3.20)
set(files distrho/src/DistrhoPluginVST3.cpp distrho/src/DistrhoPluginLV2.cpp
  distrho/src/DistrhoPluginLV2export.cpp cmake/DPF-plugin.cmake utils/symbols/clap.version)

# file | text altered in it
set(cases
  "distrho/src/DistrhoPluginVST3.cpp|flags = V3_RESTART_PARAM_VALUES_CHANGED"
  "distrho/src/DistrhoPluginLV2.cpp|Worker feature missing"
  "distrho/src/DistrhoPluginLV2export.cpp|lv2:designation lv2:enabled"
  "distrho/src/DistrhoPluginLV2export.cpp|lv2:minorVersion"
  "distrho/src/DistrhoPluginLV2export.cpp|\"%03i\", i+1"
  "cmake/DPF-plugin.cmake|function(dpf__add_ui_main NAME TARGET HAS_UI)"
  "utils/symbols/clap.version|clap_entry")

function(copy_dpf root)
  file(REMOVE_RECURSE ${root})
  foreach(f ${files})
    get_filename_component(dir ${root}/${f} DIRECTORY)
    file(COPY ${DPF}/${f} DESTINATION ${dir})
  endforeach()
endfunction()

function(check root result_var error_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DDPF_ROOT=${root} -P ${ADAPTATIONS}
    RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${error_var} "${error}" PARENT_SCOPE)
endfunction()

set(failures "")
copy_dpf(${WORK}/as-installed)
check(${WORK}/as-installed result error)
if(NOT result EQUAL 0)
  string(APPEND failures "\n  DPF as installed is refused:\n${error}")
endif()

set(n 0)
foreach(c ${cases})
  math(EXPR n "${n} + 1")
  string(FIND "${c}" "|" bar)
  string(SUBSTRING "${c}" 0 ${bar} file)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${c}" ${bar} -1 text)
  set(root ${WORK}/case-${n})
  copy_dpf(${root})
  file(READ ${root}/${file} source)
  string(REPLACE "${text}" "ALTERED" altered "${source}")
  if(altered STREQUAL source)
    string(APPEND failures "\n  ${file} does not hold '${text}': the case tests nothing")
    continue()
  endif()
  file(WRITE ${root}/${file} "${altered}")
  check(${root} result error)
  if(result EQUAL 0)
    string(APPEND failures "\n  '${text}' altered in ${file}: configuring would go on")
  else()
    string(FIND "${error}" "${root}/${file}" named)
    if(named EQUAL -1)
      string(APPEND failures "\n  '${text}' altered in ${file}: stopped without naming the file:\n${error}")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(failures)
  message(FATAL_ERROR "the adaptations' checks:${failures}")
endif()
message(STATUS "DPF as installed passes; each of ${n} alterations stops configuring")
