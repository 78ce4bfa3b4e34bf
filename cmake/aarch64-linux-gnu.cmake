# Linux on 64-bit ARM, cross-built with Debian's aarch64-linux-gnu compiler
# against the :arm64 multiarch libraries (tools/deps/arm64.txt). What the
# build runs of its own making (the LV2 turtle generator, the presets'
# writer, the manual page's help texts) and the tests run under qemu-user,
# with the cross compiler's C library and loader as its root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /usr/aarch64-linux-gnu)
# pkg-config reads the :arm64 packages' .pc files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
