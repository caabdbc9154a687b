# Level maps: every map in levels/maps, as Tiled saves it in JSON (N.tmj) or XML (N.tmx), must
# convert cleanly, and the committed scene assets/scenes/N.json must be its conversion. A bad map
# fails the build with the map's name, the object and what is wrong; two maps of one level fail it
# too; a stale scene names the command that rewrites it from the map.
# The tools' libraries (Pillow, matplotlib, zstd) are Debian packages, installed for the system's
# interpreter: prefer it to one that comes first on PATH (a per-user install lacks them).
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  file(GLOB NL_LEVEL_MAPS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/levels/maps/*.tmj
       ${CMAKE_SOURCE_DIR}/levels/maps/*.tmx)
  file(GLOB NL_LEVEL_PREFABS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/prefabs/*.json
       ${CMAKE_SOURCE_DIR}/assets/scenes/*.json ${CMAKE_SOURCE_DIR}/levels/templates/*.tj
       ${CMAKE_SOURCE_DIR}/levels/templates/*.tx ${CMAKE_SOURCE_DIR}/levels/*.tsj
       ${CMAKE_SOURCE_DIR}/levels/*.tsx)
  set(NL_LEVEL_STAMP ${CMAKE_BINARY_DIR}/levels.checked)
  add_custom_command(
    OUTPUT ${NL_LEVEL_STAMP}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/levels/convert.py --check ${NL_LEVEL_MAPS}
    COMMAND ${CMAKE_COMMAND} -E touch ${NL_LEVEL_STAMP}
    DEPENDS ${NL_LEVEL_MAPS} ${NL_LEVEL_PREFABS} ${CMAKE_SOURCE_DIR}/tools/levels/convert.py
            ${CMAKE_SOURCE_DIR}/tools/levels/tiled.py ${CMAKE_SOURCE_DIR}/levels/components.json
            ${CMAKE_SOURCE_DIR}/levels/terrain.tsj ${CMAKE_SOURCE_DIR}/levels/hud.json
    COMMENT "Checking the level maps"
    VERBATIM)
  add_custom_target(level_maps ALL DEPENDS ${NL_LEVEL_STAMP})
  # Broken maps and command lines: one error line each, never a traceback; a mutation fuzzer run.
  add_test(NAME LevelMapConverter.BrokenMapsAndMutations
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/levels/convert_test.py)
  # No two levels open alike, and few share a run of ground with another.
  add_test(NAME LevelMaps.OpeningsAndRunsNotRepeated
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/levels/repeats.py --max-openings 0
                   --max-runs 20)
  # Every level can be finished: the check finds a winning route for each map, and for the three
  # first levels, drawn as scenes before there were maps (on the two cores CI has), and the check
  # itself on maps a designer might make.
  add_test(NAME LevelMaps.EveryMapFinishable
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/levels/check.py --jobs 2
                   --binary $<TARGET_FILE:ninelives> --out ${CMAKE_BINARY_DIR}/check-routes ${NL_LEVEL_MAPS}
                   ${CMAKE_SOURCE_DIR}/assets/scenes/1.json ${CMAKE_SOURCE_DIR}/assets/scenes/2.json
                   ${CMAKE_SOURCE_DIR}/assets/scenes/3.json)
  set_tests_properties(LevelMaps.EveryMapFinishable PROPERTIES TIMEOUT 600)
  add_test(NAME LevelMaps.CheckFindsRoutesAndWalls
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/levels/check_test.py)
  set_tests_properties(LevelMaps.CheckFindsRoutesAndWalls PROPERTIES TIMEOUT 900
                       ENVIRONMENT "NL_BINARY=$<TARGET_FILE:ninelives>")
else()
  message(WARNING "Python 3 not found: the level maps are not checked in this build")
endif()
