# The five alarm sounds: synthesised by a small host tool at build time and compiled into the
# program as WAV byte tables. The tool uses the same synthesis the core tests check.
add_executable(toene_erzeugen ${CMAKE_SOURCE_DIR}/host/werkzeuge/toene_erzeugen.cpp)
target_link_libraries(toene_erzeugen PRIVATE kellvio_kern)

set(TOENE_QUELLE ${CMAKE_BINARY_DIR}/generiert/toene_daten.cpp)
add_custom_command(OUTPUT ${TOENE_QUELLE}
  COMMAND toene_erzeugen ${TOENE_QUELLE}
  DEPENDS toene_erzeugen
  COMMENT "Alarmtöne erzeugen")
list(APPEND KELLVIO_GENERIERT ${TOENE_QUELLE})
