# What the build takes from the system, each found once here for every
# folder that uses it (GLOBAL, so the imported targets reach them all), and
# only when a part that needs it is built. tools/deps/*.txt names the Debian
# packages that provide them.
find_package(Threads REQUIRED GLOBAL)
if(CORVALEN_CLI OR CORVALEN_TESTS)
  find_package(PkgConfig REQUIRED)
  # Sound files, for the renderer and the tests that read what hosts render.
  pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)
endif()
if(CORVALEN_CLI)
  pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET GLOBAL cairo)
  # Header-only; its CMake package adds nothing the compiler needs.
  find_package(CLI11 CONFIG QUIET GLOBAL)
endif()
if(CORVALEN_TESTS)
  find_package(GTest REQUIRED GLOBAL)
endif()
if(CORVALEN_BENCH)
  find_package(benchmark REQUIRED GLOBAL)
endif()
if(CORVALEN_FORMATS AND NOT WIN32)
  # The editor's probe and our LV2 UI host open X11 windows.
  find_package(X11 REQUIRED)
endif()
