# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix thread model, so that
# std::thread, std::mutex and std::condition_variable work as on Linux):
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#
# The test programs run under Debian's Wine; see cmake/wine.sh for the prefix they get.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KELLVIO_MINGW_ZIEL x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KELLVIO_MINGW_ZIEL}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELLVIO_MINGW_ZIEL}-g++-posix)
set(CMAKE_RC_COMPILER ${KELLVIO_MINGW_ZIEL}-windres)

# The C libraries of the core (curl, libsodium, libwebp) are not packaged for mingw in Debian;
# scripts/mingw-bibliotheken builds them once from Debian's sources into this prefix.
set(KELLVIO_MINGW_PREFIX /opt/kellvio-mingw CACHE PATH "Prefix of the mingw builds of curl, libsodium and libwebp")

# Only the mingw sysroot and our prefix are searched for libraries and headers: a Linux library
# found by mistake would link or compile into nonsense.
set(CMAKE_FIND_ROOT_PATH /usr/${KELLVIO_MINGW_ZIEL} ${KELLVIO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything linked statically (libstdc++, libgcc, winpthread and our libraries): an .exe runs
# on its own, under Wine as on a Windows machine, without mingw DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs (ctest, gtest_discover_tests) start through Wine with a prefix of their own
# inside the build folder; the first start creates it.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine.sh ${CMAKE_BINARY_DIR}/wine)
