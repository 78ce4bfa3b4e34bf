# cmake -DBUILD_DIR=... -DPREFIX=... -DEXPECTED=relative/path -P CheckInstall.cmake
# Installs the build tree into a scratch prefix and looks for the module where
# hosts scan for it.
cmake_policy(VERSION 3.20)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed")
endif()
if(NOT EXISTS ${PREFIX}/${EXPECTED})
  file(GLOB_RECURSE found RELATIVE ${PREFIX} ${PREFIX}/*)
  message(FATAL_ERROR "no ${EXPECTED} under the prefix; installed: ${found}")
endif()
file(REMOVE_RECURSE ${PREFIX})
