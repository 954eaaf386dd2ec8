# The Windows adapters and their tests (cross build, cmake/mingw-w64.cmake). Every test program
# runs under Wine through CMAKE_CROSSCOMPILING_EMULATOR, ctest's and gtest_discover_tests' alike.
# The window (WebView2) and the tray are not built: this machine has neither SDK nor runtime.

file(GLOB WINDOWS_QUELLEN CONFIGURE_DEPENDS host/windows/*.cpp)
list(FILTER WINDOWS_QUELLEN EXCLUDE REGEX "/netz_sockel_[^/]*\\.cpp$")  # part of the core
file(GLOB WINDOWS_TESTS CONFIGURE_DEPENDS tests/host/windows/*.cpp)

add_library(kellvio_windows STATIC ${WINDOWS_QUELLEN})
target_include_directories(kellvio_windows PUBLIC host/windows)
# Windows' own libraries the adapters need: ws2_32 (Winsock), advapi32 (Credential Manager,
# registry), winspool, winmm (waveOut), ole32 (COM for Core Audio), shell32 (known folders) and
# uuid (the COM ids).
target_link_libraries(kellvio_windows PUBLIC kellvio_kern ws2_32 advapi32 winspool winmm ole32 shell32 uuid)

add_executable(windows_tests ${WINDOWS_TESTS})
target_link_libraries(windows_tests PRIVATE kellvio_windows GTest::gtest_main GTest::gmock)
target_compile_definitions(windows_tests PRIVATE KELLVIO_QUELLORDNER="${CMAKE_SOURCE_DIR}")
# Printing through Wine's spooler into the private cupsd needs the queue before Wine starts;
# the script makes it and runs those tests itself (77: no test environment, skipped). It runs
# alone: a Wine process reads the CUPS printers only when no other process of the session holds
# winspool's loading lock, which every running test program does.
# The sound tests listen to the one null sink of the test environment: one at a time.
gtest_discover_tests(windows_tests DISCOVERY_TIMEOUT 60 TEST_FILTER -WinspoolUeberCups.*:KlangUeberWaveOut.*
                     PROPERTIES LABELS windows)
gtest_discover_tests(windows_tests DISCOVERY_TIMEOUT 60 TEST_FILTER KlangUeberWaveOut.*
                     PROPERTIES LABELS windows RESOURCE_LOCK null_senke)
add_test(NAME winspool_cups COMMAND ${CMAKE_SOURCE_DIR}/tests/host/windows/winspool_cups.sh
                                    ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:windows_tests>)
set_tests_properties(winspool_cups PROPERTIES LABELS windows SKIP_RETURN_CODE 77 RUN_SERIAL ON)

# The receipt over Winsock to the printer simulator: node runs sim/drucker on loopback and starts
# the probe under Wine (tests/windows/netzdruck.test.js).
add_executable(windows_druckprobe tests/host/windows/werkzeug/druckprobe.cpp)
target_link_libraries(windows_druckprobe PRIVATE kellvio_kern)
find_program(NODE node REQUIRED)
add_test(NAME winsock_druck_simulator
  COMMAND ${NODE} --test --test-reporter=spec ${CMAKE_SOURCE_DIR}/tests/windows/netzdruck.test.js)
set_tests_properties(winsock_druck_simulator PROPERTIES LABELS windows ENVIRONMENT
  "KELLVIO_DRUCKPROBE=$<TARGET_FILE:windows_druckprobe>;KELLVIO_WINE=${CMAKE_SOURCE_DIR}/cmake/wine.sh;KELLVIO_WINEPREFIX=${CMAKE_BINARY_DIR}/wine")
