# The Windows adapters and their tests (cross build, cmake/mingw-w64.cmake). Every test program
# runs under Wine through CMAKE_CROSSCOMPILING_EMULATOR, ctest's and gtest_discover_tests' alike.
# The window (WebView2) and the tray are not built: this machine has neither SDK nor runtime.

file(GLOB WINDOWS_QUELLEN CONFIGURE_DEPENDS host/windows/*.cpp)
file(GLOB WINDOWS_TESTS CONFIGURE_DEPENDS tests/host/windows/*.cpp)

add_library(kellvio_windows STATIC ${WINDOWS_QUELLEN})
target_include_directories(kellvio_windows PUBLIC host/windows)
# Windows' own libraries an adapter needs are added here, e.g. advapi32 for the registry.
target_link_libraries(kellvio_windows PUBLIC kellvio_kern ws2_32)

add_executable(windows_tests ${WINDOWS_TESTS})
target_link_libraries(windows_tests PRIVATE kellvio_windows GTest::gtest_main GTest::gmock)
target_compile_definitions(windows_tests PRIVATE KELLVIO_QUELLORDNER="${CMAKE_SOURCE_DIR}")
gtest_discover_tests(windows_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS windows)

# The receipt over Winsock to the printer simulator: node runs sim/drucker on loopback and starts
# the probe under Wine (tests/windows/netzdruck.test.js).
add_executable(windows_druckprobe tests/host/windows/werkzeug/druckprobe.cpp)
target_link_libraries(windows_druckprobe PRIVATE kellvio_kern)
find_program(NODE node REQUIRED)
add_test(NAME winsock_druck_simulator
  COMMAND ${NODE} --test --test-reporter=spec ${CMAKE_SOURCE_DIR}/tests/windows/netzdruck.test.js)
set_tests_properties(winsock_druck_simulator PROPERTIES LABELS windows ENVIRONMENT
  "KELLVIO_DRUCKPROBE=$<TARGET_FILE:windows_druckprobe>;KELLVIO_WINE=${CMAKE_SOURCE_DIR}/cmake/wine.sh;KELLVIO_WINEPREFIX=${CMAKE_BINARY_DIR}/wine")
