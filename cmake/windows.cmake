# The Windows adapters and their tests (cross build, cmake/mingw-w64.cmake). Every test program
# runs under Wine through CMAKE_CROSSCOMPILING_EMULATOR, ctest's and gtest_discover_tests' alike.
# The window (WebView2) and the tray are not built: this machine has neither SDK nor runtime.

file(GLOB WINDOWS_QUELLEN CONFIGURE_DEPENDS host/windows/*.cpp)
file(GLOB WINDOWS_TESTS CONFIGURE_DEPENDS tests/host/windows/*.cpp)

if(WINDOWS_QUELLEN)
  add_library(kellvio_windows STATIC ${WINDOWS_QUELLEN})
  target_include_directories(kellvio_windows PUBLIC host/windows)
  # Windows' own libraries an adapter needs are added here, e.g. advapi32 for the registry.
  target_link_libraries(kellvio_windows PUBLIC kellvio_kern)
  set(WINDOWS_BASIS kellvio_windows)
else()
  set(WINDOWS_BASIS kellvio_kern)
endif()

if(WINDOWS_TESTS)
  add_executable(windows_tests ${WINDOWS_TESTS})
  target_link_libraries(windows_tests PRIVATE ${WINDOWS_BASIS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(windows_tests PRIVATE KELLVIO_QUELLORDNER="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(windows_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS windows)
endif()
