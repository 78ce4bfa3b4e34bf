# Cross-build for Windows with Debian's MinGW-w64 (win32 threads); included
# by the toolchain file of each processor, which sets CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Windows)
set(mingw_triplet ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The C99 printf rather than msvcrt's, so that "%.3f" and friends print the
# same digits as on Linux.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
# Programs built here run under Wine or on machines without a MinGW runtime.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
