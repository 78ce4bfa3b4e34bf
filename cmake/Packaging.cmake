# The packages users install, made by CPack from what `cmake --install`
# puts in place (tools/package.sh makes them all into dist/): on Linux a
# Debian package of the LV2, VST3, CLAP and VST 2 modules and corvalen, its
# run-time dependencies computed by dpkg-shlibdeps; on Windows a zip of the
# modules for one architecture.
set(CPACK_PACKAGE_NAME corvalen)
set(CPACK_PACKAGE_VENDOR "${CORVALEN_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${CORVALEN_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo reverb as LV2, VST3, CLAP and VST 2 plug-ins")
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
  # A cross build's package is of the architecture it was built for, not
  # of the machine that packs it.
  if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
    execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
      OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  set(CPACK_PACKAGE_DESCRIPTION "Corvalen reverberates a stereo signal through four early reflections and a
feedback network of four delay lines. The package holds the LV2 bundle
(/usr/lib/lv2), the VST3 bundle (/usr/lib/vst3), the CLAP module
(/usr/lib/clap), the VST 2 module (/usr/lib/vst) and the command-line
renderer corvalen.")
  set(doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/corvalen)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/deb/copyright DESTINATION ${doc})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CORVALEN_MAINTAINER}")
  set(CORVALEN_DEB_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/deb/changelog.in ${PROJECT_BINARY_DIR}/deb/changelog.Debian @ONLY)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/deb/changelog.Debian.gz
    COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/deb/changelog.Debian
    DEPENDS ${PROJECT_BINARY_DIR}/deb/changelog.Debian)
  set(package_files ${PROJECT_BINARY_DIR}/deb/changelog.Debian.gz)
  install(FILES ${PROJECT_BINARY_DIR}/deb/changelog.Debian.gz DESTINATION ${doc})
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/deb/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    RENAME corvalen)
  if(TARGET corvalen)
    # corvalen(1) from the commands' own help, made where the program runs
    # (through the emulator when cross-built).
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/deb/corvalen.1.gz
      COMMAND ${CMAKE_COMMAND} "-DCORVALEN=${CMAKE_CROSSCOMPILING_EMULATOR};$<TARGET_FILE:corvalen>"
        -DOUT=${PROJECT_BINARY_DIR}/deb/corvalen.1 -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
      COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/deb/corvalen.1
      DEPENDS corvalen ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
      COMMENT "corvalen(1) from corvalen's help" VERBATIM)
    list(APPEND package_files ${PROJECT_BINARY_DIR}/deb/corvalen.1.gz)
    install(FILES ${PROJECT_BINARY_DIR}/deb/corvalen.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  add_custom_target(corvalen_package_files ALL DEPENDS ${package_files})
  # The modules that go in as bundles (LV2, VST3) are copied as folders,
  # which CPACK_STRIP_FILES does not reach: every ELF file staged is
  # stripped before the package is made.
  set(CPACK_CORVALEN_STRIP "${CMAKE_STRIP}")
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StripStaged.cmake)
  # CPack calls ldconfig from postinst and postrm for any library under
  # /usr/lib, here the modules in /usr/lib/vst and /usr/lib/clap; nothing
  # installed is a shared library the linker looks up. Naming scripts that
  # do not exist leaves both out.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/deb/none/postinst ${PROJECT_BINARY_DIR}/deb/none/postrm)
endif()
include(CPack)
