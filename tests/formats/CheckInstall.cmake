# cmake -DBUILD_DIR=... -DPREFIX=... -DEXPECTED="relative/path;..." -P CheckInstall.cmake
# Installs the build tree into a scratch prefix and looks for each module
# where hosts scan for it.
cmake_policy(VERSION 3.20)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed")
endif()
foreach(expected ${EXPECTED})
  if(NOT EXISTS ${PREFIX}/${expected})
    file(GLOB_RECURSE found RELATIVE ${PREFIX} ${PREFIX}/*)
    message(FATAL_ERROR "no ${expected} under the prefix; installed: ${found}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
