# 32-bit Windows. i686 turns on the SSE2 arithmetic flags of the top-level build.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
