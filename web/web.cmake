# The game for the browser, built with emscripten (scripts/web). The libraries come from
# NL_WEB_DEPS, a prefix that scripts/web builds from Debian's sources for WebAssembly.
set(NL_WEB_DEPS "" CACHE PATH "Prefix of the libraries built for WebAssembly")
if(NOT EXISTS "${NL_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "NL_WEB_DEPS (${NL_WEB_DEPS}) holds no libraries for WebAssembly; build with scripts/web")
endif()

# Exceptions are caught where files are parsed (a broken scene must not end the game).
set(NL_WEB_FLAGS -fexceptions)
add_compile_options(${NL_WEB_FLAGS})
# Built for size: a phone downloads the program before the first picture. The game's code is
# optimised across its files at link time, and the link runs Binaryen's wasm-opt for size.
set(NL_WEB_SIZE_FLAGS -Os -flto)
add_compile_options(${NL_WEB_SIZE_FLAGS})
# This emscripten's C++ library has coroutines under their experimental names only;
# web/include/coroutine gives them the standard ones.
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/web/include)
add_compile_options(-Wno-deprecated-experimental-coroutine)

# Inside the page the assets are a folder of the page's own file system.
set(NL_ASSETS /assets)

include_directories(SYSTEM ${NL_WEB_DEPS}/include ${NL_WEB_DEPS}/include/SDL2)
set(NL_PLATFORM_LIBS
  ${NL_WEB_DEPS}/lib/libSDL2_ttf.a ${NL_WEB_DEPS}/lib/libfreetype.a
  ${NL_WEB_DEPS}/lib/libSDL2_mixer.a ${NL_WEB_DEPS}/lib/libSDL2_image.a
  ${NL_WEB_DEPS}/lib/libSDL2.a ${NL_WEB_DEPS}/lib/libbox2d.a ${NL_WEB_DEPS}/lib/libsqlite3.a)
# The page has its own front end (engine/app/web_app.cpp) in place of the desktop window's loop.
set(NL_OTHER_FRONT_END "|window_app")

# The page around the program, once CMakeLists.txt has defined it.
function(nl_web_page target)
  # What the program's data holds: the assets but the routes (which only tests play), and but
  # what comes in packs (scripts/web, web/index.html): the pictures and the font, with the
  # program; the levels, the music and the sounds after the first picture.
  # The scenes that are no level (the start-up, the home, the developers' showcases).
  file(GLOB NL_WEB_SCENES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/scenes/*.json)
  set(NL_WEB_OTHER_SCENES)
  foreach(scene IN LISTS NL_WEB_SCENES)
    get_filename_component(name ${scene} NAME_WE)
    if(NOT name MATCHES "^[0-9]+$")
      list(APPEND NL_WEB_OTHER_SCENES "SHELL:--preload-file ${scene}@${NL_ASSETS}/scenes/${name}.json")
    endif()
  endforeach()
  # (SHELL: keeps CMake from merging the repeated options into one.)
  set(NL_WEB_PACK
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@${NL_ASSETS}"
    "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/assets/routes"
    "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/assets/sprites/cat_rig.json"
    "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/assets/music"
    "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/assets/sounds"
    "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/assets/scenes"
    "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/assets/sprites"
    ${NL_WEB_OTHER_SCENES})
  target_link_options(${target} PRIVATE ${NL_WEB_FLAGS} ${NL_WEB_SIZE_FLAGS}
    -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=67108864
    -sTOTAL_STACK=1048576
    -sMAX_WEBGL_VERSION=2
    -sFORCE_FILESYSTEM=1
    -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString,FS
    # SDL's sound calls these helpers of emscripten's from its own JavaScript (named in a
    # file: their names begin with a $, which no shell leaves alone).
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/js_helpers.json
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/engine/store/browser_storage.js"
    ${NL_WEB_PACK})
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  # The packed assets are made at link time: a changed asset relinks.
  file(GLOB_RECURSE NL_WEB_ASSET_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    ${CMAKE_SOURCE_DIR}/engine/store/browser_storage.js ${NL_WEB_ASSET_FILES})
endfunction()
