# Cross build for 64-bit Arm Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu); binaries run under qemu-user.
#
# K27_AARCH64_SYSROOT (cache variable or environment) names an arm64 sysroot
# with the -dev packages of the plug-in and the tools (made by
# scripts/aarch64-sysroot.sh). Without it only the engine builds
# (K27_ENGINE_ONLY), against the cross compiler's own C library.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

if(NOT K27_AARCH64_SYSROOT AND DEFINED ENV{K27_AARCH64_SYSROOT})
  set(K27_AARCH64_SYSROOT "$ENV{K27_AARCH64_SYSROOT}")
endif()
# try_compile projects see the same sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES K27_AARCH64_SYSROOT)

if(K27_AARCH64_SYSROOT)
  set(K27_AARCH64_SYSROOT "${K27_AARCH64_SYSROOT}" CACHE PATH "arm64 sysroot")
  set(CMAKE_SYSROOT "${K27_AARCH64_SYSROOT}")
  set(CMAKE_FIND_ROOT_PATH "${K27_AARCH64_SYSROOT}")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "${K27_AARCH64_SYSROOT}")
  set(ENV{PKG_CONFIG_LIBDIR}
      "${K27_AARCH64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${K27_AARCH64_SYSROOT}/usr/share/pkgconfig")
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L "${K27_AARCH64_SYSROOT}")
else()
  set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
