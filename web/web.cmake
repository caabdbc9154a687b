# The game for the browser, built with emscripten (scripts/web). The libraries come from
# NL_WEB_DEPS, a prefix that scripts/web builds from Debian's sources for WebAssembly.
set(NL_WEB_DEPS "" CACHE PATH "Prefix of the libraries built for WebAssembly")
if(NOT EXISTS "${NL_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "NL_WEB_DEPS (${NL_WEB_DEPS}) holds no libraries for WebAssembly; build with scripts/web")
endif()

# Exceptions are caught where files are parsed (a broken scene must not end the game).
set(NL_WEB_FLAGS -fexceptions)
add_compile_options(${NL_WEB_FLAGS})
# This emscripten's C++ library has coroutines under their experimental names only;
# web/include/coroutine gives them the standard ones.
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/web/include)
add_compile_options(-Wno-deprecated-experimental-coroutine)

# Inside the page the assets are a folder of the page's own file system.
set(NL_WEB_ASSETS /assets)

file(GLOB_RECURSE NL_ENGINE_SOURCES CONFIGURE_DEPENDS engine/*.cpp)
# The page has its own front end (engine/app/web_app.cpp) in place of the desktop window's loop.
list(FILTER NL_ENGINE_SOURCES EXCLUDE REGEX "engine/app/(main|window_app)\\.cpp$")
add_library(ninelives_engine OBJECT ${NL_ENGINE_SOURCES})
target_include_directories(ninelives_engine PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(ninelives_engine SYSTEM PUBLIC
  ${NL_WEB_DEPS}/include ${NL_WEB_DEPS}/include/SDL2)
target_compile_definitions(ninelives_engine PUBLIC
  NL_ASSET_DIR="${NL_WEB_ASSETS}"
  NL_ADS_GAME_ID="${NL_ADS_GAME_ID}"
  NL_ADS_TEST_MODE=$<BOOL:${NL_ADS_TEST_MODE}>
  NL_DEVELOPER_BUILD=$<BOOL:${NL_DEVELOPER_BUILD}>)

file(GLOB_RECURSE NL_GAME_SOURCES CONFIGURE_DEPENDS game/*.cpp)
add_library(ninelives_game OBJECT ${NL_GAME_SOURCES})
target_link_libraries(ninelives_game PUBLIC ninelives_engine)

add_executable(ninelives engine/app/main.cpp $<TARGET_OBJECTS:ninelives_game>)
target_link_libraries(ninelives PRIVATE ninelives_engine
  ${NL_WEB_DEPS}/lib/libSDL2_ttf.a ${NL_WEB_DEPS}/lib/libfreetype.a
  ${NL_WEB_DEPS}/lib/libSDL2_mixer.a ${NL_WEB_DEPS}/lib/libSDL2_image.a
  ${NL_WEB_DEPS}/lib/libSDL2.a ${NL_WEB_DEPS}/lib/libbox2d.a ${NL_WEB_DEPS}/lib/libsqlite3.a)

# What the page loads besides the program: the assets (not the routes, which only tests
# play) and the one font, at the path the text renderer opens it from.
set(NL_WEB_FONTS /usr/share/fonts/truetype/dejavu)
# (SHELL: keeps CMake from merging the repeated options into one.)
set(NL_WEB_PACK
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@${NL_WEB_ASSETS}"
  "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/assets/routes"
  "SHELL:--preload-file ${NL_WEB_FONTS}/DejaVuSans.ttf@${NL_WEB_FONTS}/DejaVuSans.ttf"
  "SHELL:--preload-file ${NL_WEB_FONTS}/DejaVuSans-Bold.ttf@${NL_WEB_FONTS}/DejaVuSans-Bold.ttf")
target_link_options(ninelives PRIVATE ${NL_WEB_FLAGS}
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864
  -sTOTAL_STACK=1048576
  -sMAX_WEBGL_VERSION=2
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString
  # SDL's sound calls these helpers of emscripten's from its own JavaScript (named in a
  # file: their names begin with a $, which no shell leaves alone).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/js_helpers.json
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/engine/store/browser_storage.js"
  ${NL_WEB_PACK})
set_target_properties(ninelives PROPERTIES SUFFIX ".js")
# The packed assets are made at link time: a changed asset relinks.
file(GLOB_RECURSE NL_WEB_ASSET_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set_property(TARGET ninelives APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_SOURCE_DIR}/engine/store/browser_storage.js ${NL_WEB_ASSET_FILES})
