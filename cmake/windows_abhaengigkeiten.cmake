# What the core and the tests need in the Windows cross build (cmake/mingw-w64.cmake), under the
# names the Linux build finds them by, so that the core's own lines are the same for both.

# Windows 10 is the oldest system the program is for; NOMINMAX keeps <windows.h> from defining
# min and max as macros over std::min and std::max.
add_compile_definitions(_WIN32_WINNT=0x0A00 NOMINMAX)

# GoogleTest has no mingw package in Debian: its sources (googletest/libgtest-dev) are built
# with the cross compiler. Our -Werror is not theirs to meet.
set(KELLVIO_GTEST_QUELLEN /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${KELLVIO_GTEST_QUELLEN} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(ziel gtest gtest_main gmock gmock_main)
  target_compile_options(${ziel} PRIVATE -Wno-error)
endforeach()

# Header-only libraries come from Debian's Linux packages. Only their own folders are put on the
# include path (through links), never /usr/include, whose C headers would shadow mingw's.
set(FREMD_ORDNER ${CMAKE_BINARY_DIR}/fremd)
file(MAKE_DIRECTORY ${FREMD_ORDNER})
if(NOT EXISTS /usr/include/nlohmann/json.hpp OR NOT EXISTS /usr/include/stb/stb_image.h)
  message(FATAL_ERROR "nlohmann-json3-dev und libstb-dev fehlen (scripts/setup installiert sie)")
endif()
file(CREATE_LINK /usr/include/nlohmann ${FREMD_ORDNER}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${FREMD_ORDNER})
set(STB_ORDNER /usr/include/stb)

# curl, libsodium and libwebp: static mingw builds made by scripts/mingw-bibliotheken.
if(NOT EXISTS ${KELLVIO_MINGW_PREFIX}/kellvio-stempel)
  message(FATAL_ERROR "${KELLVIO_MINGW_PREFIX} fehlt: scripts/mingw-bibliotheken baut curl, libsodium und libwebp für mingw")
endif()
find_package(PkgConfig REQUIRED)
set(ENV{PKG_CONFIG_LIBDIR} ${KELLVIO_MINGW_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
function(mingw_bibliothek ziel modul)  # an imported target with the static link line of <modul>
  pkg_check_modules(${modul}_MINGW REQUIRED QUIET ${modul})
  add_library(${ziel} INTERFACE IMPORTED)
  target_compile_options(${ziel} INTERFACE ${${modul}_MINGW_STATIC_CFLAGS})
  target_link_libraries(${ziel} INTERFACE ${${modul}_MINGW_STATIC_LDFLAGS})
endfunction()
mingw_bibliothek(PkgConfig::SODIUM libsodium)
mingw_bibliothek(CURL::libcurl libcurl)
mingw_bibliothek(PkgConfig::WEBP libwebp)
# The prefix scripts/mingw-bibliotheken builds today has no libwebpdemux (animated WebP logos).
if(EXISTS ${KELLVIO_MINGW_PREFIX}/lib/pkgconfig/libwebpdemux.pc)
  mingw_bibliothek(PkgConfig::WEBPDEMUX libwebpdemux)
endif()
