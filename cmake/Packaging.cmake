# The packages users install, made by CPack from what `cmake --install`
# puts in place (tools/package.sh makes them all into dist/): on Linux a
# Debian package of the LV2, VST3, CLAP and VST 2 modules and corvalen, its
# run-time dependencies computed by dpkg-shlibdeps; on Windows a zip of the
# modules for one architecture.
set(CPACK_PACKAGE_NAME corvalen)
set(CPACK_PACKAGE_VENDOR "${CORVALEN_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${CORVALEN_VENDOR}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_NAME}, a stereo reverb as LV2, VST3, CLAP and VST 2 plug-ins")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-win64")
  else()
    set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-win32")
  endif()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PACKAGE_DESCRIPTION "Corvalen reverberates a stereo signal through four early reflections and a
feedback network of four delay lines. The package holds the LV2 bundle
(/usr/lib/lv2), the VST3 bundle (/usr/lib/vst3), the CLAP module
(/usr/lib/clap), the VST 2 module (/usr/lib/vst) and the command-line
renderer corvalen.")
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/corvalen)
endif()
include(CPack)
