# The web build's dependencies, built from Debian's source packages with the Emscripten
# toolchain (configure with emcmake cmake), in place of the desktop's find_package:
#   box2d::box2d   Box2D 2.4.1 from the source package box2d;
#   OpenGL::GLU    Mesa's GLU tessellator alone (gluNewTess and friends, <GL/glu.h>) with
#                  gluErrorString, from the source package libglu; the rest of GLU needs a GL
#                  that WebGL is not;
#   swarm_web_site(target folder)  makes an executable the program of the site: one folder
#                  that holds everything the page needs and nothing else, its program swarm.js
#                  and swarm.wasm, and the site's files from web/ (see the function);
#   swarm_web_site_zip(target folder)  packs that folder into one zip, dated and ordered so
#                  that the same files make the same bytes (cmake/zip_folder.py);
#   swarm_web_node_program(target)  makes it a program for Node.js instead (the benchmark).
# The canvas, its events and WebGL come with Emscripten itself (<emscripten/html5.h>,
# <GLES2/gl2.h>); so does GLFW (-sUSE_GLFW=3), which the smoke program uses.
# scripts/web-sources.sh fetches the sources into SWARM_WEB_SOURCES_DIR when they are not
# there yet.

set(SWARM_WEB_SOURCES_DIR "${PROJECT_SOURCE_DIR}/.cache/web-sources"
    CACHE PATH "Where the Debian source packages of the web build's dependencies are kept")

execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/web-sources.sh" "${SWARM_WEB_SOURCES_DIR}"
                RESULT_VARIABLE fetch_status)
if(NOT fetch_status EQUAL 0)
  message(FATAL_ERROR "Could not fetch the web build's sources (scripts/web-sources.sh)")
endif()

# The one unpacked folder of a source package, name-version.
function(swarm_web_source_dir out package)
  file(GLOB dirs LIST_DIRECTORIES true "${SWARM_WEB_SOURCES_DIR}/${package}-[0-9]*")
  list(LENGTH dirs count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "Expected one ${package}-* folder in ${SWARM_WEB_SOURCES_DIR}, found: ${dirs}")
  endif()
  set(${out} "${dirs}" PARENT_SCOPE)
endfunction()

swarm_web_source_dir(box2d_dir box2d)
file(STRINGS "${box2d_dir}/CMakeLists.txt" box2d_project REGEX "^project\\(box2d VERSION")
if(NOT box2d_project MATCHES "VERSION 2\\.4\\.1\\)")
  message(FATAL_ERROR "The desktop build uses Box2D 2.4.1; ${box2d_dir} says: ${box2d_project}")
endif()
set(BOX2D_BUILD_UNIT_TESTS OFF CACHE BOOL "" FORCE)
set(BOX2D_BUILD_TESTBED OFF CACHE BOOL "" FORCE)
set(BOX2D_BUILD_DOCS OFF CACHE BOOL "" FORCE)
set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
add_subdirectory("${box2d_dir}" "${CMAKE_BINARY_DIR}/_deps/box2d" EXCLUDE_FROM_ALL)
# Its headers are seen as the desktop sees them under /usr/include: as system headers, out of
# reach of our warnings.
set_target_properties(box2d PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES
                      "$<TARGET_PROPERTY:box2d,INTERFACE_INCLUDE_DIRECTORIES>")
add_library(box2d::box2d ALIAS box2d)

enable_language(C)
swarm_web_source_dir(glu_dir libglu)
# Mesa's own list (its Makefile.am): priorityq-heap.c is included by priorityq.c, not compiled.
set(glu_tess_sources dict.c geom.c memalloc.c mesh.c normal.c priorityq.c render.c sweep.c
                     tess.c tessmono.c)
list(TRANSFORM glu_tess_sources PREPEND "${glu_dir}/src/libtess/")
# gluErrorString and the error strings it reads (those of NURBS too, which it names).
list(APPEND glu_tess_sources "${glu_dir}/src/libutil/error.c" "${glu_dir}/src/libutil/glue.c")
add_library(glu_tess STATIC ${glu_tess_sources})
target_include_directories(glu_tess SYSTEM PUBLIC "${glu_dir}/include"
                           PRIVATE "${glu_dir}/src/include")
# Mesa's own build defines NDEBUG outside debug builds too: its asserts are for its authors.
target_compile_definitions(glu_tess PRIVATE NDEBUG)
add_library(OpenGL::GLU ALIAS glu_tess)

# What every program for the page links with. WebGL 1 only: the renderer is written for
# what GL 2.1 and WebGL 1 share. No HTML output: the project keeps its own page. Memory that
# cannot grow any more ends the program with "OOM", which the page puts in words, rather than
# a null pointer that the engine would write through.
set(SWARM_WEB_LINK_OPTIONS
    -sMIN_WEBGL_VERSION=1
    -sMAX_WEBGL_VERSION=1
    -sALLOW_MEMORY_GROWTH=1
    -sABORTING_MALLOC=1)

# emcc's JavaScript optimizer needs Debian's acorn, which only Debian's own Node.js finds by
# itself; a Node.js from elsewhere at /usr/bin/node (emcc's configured one) needs the path.
set(SWARM_WEB_NODE_PATH "/usr/share/nodejs")
if(DEFINED ENV{NODE_PATH} AND NOT "$ENV{NODE_PATH}" STREQUAL "")
  string(APPEND SWARM_WEB_NODE_PATH ":$ENV{NODE_PATH}")
endif()

# The tools emcc runs and the cache it reads its system headers and libraries from, as its
# own configuration names them, for the package check in tests/packages.
get_filename_component(emscripten_bin "${CMAKE_CXX_COMPILER}" DIRECTORY)
foreach(key LLVM_ROOT LLVM_ADD_VERSION BINARYEN_ROOT NODE_JS CACHE)
  execute_process(COMMAND "${emscripten_bin}/em-config" ${key} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  # NODE_JS may be a list, "['/usr/bin/node']": its first word is the program.
  if(value MATCHES "^\\['([^']*)'")
    set(value "${CMAKE_MATCH_1}")
  endif()
  set(em_${key} "${value}")
endforeach()
if(em_LLVM_ADD_VERSION)
  set(em_LLVM_ADD_VERSION "-${em_LLVM_ADD_VERSION}")
endif()
set(SWARM_WEB_CLANG "${em_LLVM_ROOT}/clang++${em_LLVM_ADD_VERSION}" CACHE INTERNAL "")
set(SWARM_WEB_WASM_LD "${em_LLVM_ROOT}/wasm-ld${em_LLVM_ADD_VERSION}" CACHE INTERNAL "")
set(SWARM_WEB_WASM_OPT "${em_BINARYEN_ROOT}/bin/wasm-opt" CACHE INTERNAL "")
set(SWARM_WEB_NODE "${em_NODE_JS}" CACHE INTERNAL "")
set(SWARM_WEB_EMSCRIPTEN_CACHE "${em_CACHE}" CACHE INTERNAL "")

# Every web program links through this: emcc's JavaScript tools need NODE_PATH, and wasm-ld
# has no --dependency-file, so web_link.sh writes link.d from its --trace instead.
function(swarm_web_link target)
  set_target_properties(${target} PROPERTIES CXX_LINKER_LAUNCHER
                        "${CMAKE_COMMAND};-E;env;NODE_PATH=${SWARM_WEB_NODE_PATH};${SWARM_CMAKE_DIR}/web_link.sh;${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/link.d")
endfunction()

# A program for Node.js rather than the page (the benchmarks): one .js file with the
# WebAssembly inside, since this Emscripten's loader would fetch() a .wasm beside it, which
# Node.js 18 and later have but cannot do from a path; the host's files as they are.
function(swarm_web_node_program target)
  swarm_web_link(${target})
  target_link_options(${target} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1
                      -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
endfunction()

# The site: the folder a static host serves, at any path (every address in it is relative).
#   index.html             the page (web/index.html), which loads page.js;
#   page.js, status.js, program.js, layout.js, controls.js, offline.js
#                          the page's scripts (web/), page.js loading the others, program.js
#                          swarm.js and swarm.wasm;
#   swarm.js, swarm.wasm   the target, named so whatever the target's name;
#   manifest.webmanifest   what a browser installs (web/manifest.webmanifest);
#   screenshot.png         the README's still, for a link's preview in a chat, and the
#                          manifest's wide screenshot;
#   screenshot-narrow.png  the manifest's narrow one, cut from the still round the ring;
#   LICENSE.txt            the licence (LICENSE);
#   favicon.ico, swarm-192.png, swarm-512.png, swarm-maskable-192.png,
#   swarm-maskable-512.png the icons (cmake/Icon.cmake): the page's, the manifest's, and the
#                          maskable ones, which a phone crops to its own shape;
#   sw.js                  the service worker (web/sw.js), written last, naming the build
#                          from the content of all the others (cmake/web_site_worker.cmake).
# The page and the manifest are configured with the sketch's background, the description,
# and SWARM_WEB_SITE_URL.
set(SWARM_WEB_SITE_URL "" CACHE STRING
    "Where the site's folder is put online (https://host/path/), for the previews of chats that take only a whole address; empty, every address in the folder is relative")
if(NOT SWARM_WEB_SITE_URL STREQUAL "" AND NOT SWARM_WEB_SITE_URL MATCHES "^https?://.*/$")
  message(FATAL_ERROR "SWARM_WEB_SITE_URL is a whole address ending in a slash (https://host/path/), not \"${SWARM_WEB_SITE_URL}\"")
endif()

function(swarm_web_site target folder)
  target_link_options(${target} PRIVATE ${SWARM_WEB_LINK_OPTIONS})
  swarm_web_link(${target})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME swarm SUFFIX ".js"
                        RUNTIME_OUTPUT_DIRECTORY "${folder}")
  set(web "${PROJECT_SOURCE_DIR}/web")
  # The sketch's background is the page's, and the installed app's while it starts.
  file(STRINGS "${PROJECT_SOURCE_DIR}/app/SwarmSettings.h" background
       REGEX "backgroundColor = 0x[0-9A-Fa-f]+")
  if(NOT background MATCHES "backgroundColor = 0x([0-9A-Fa-f]+)")
    message(FATAL_ERROR "No backgroundColor in app/SwarmSettings.h")
  endif()
  string(TOLOWER "#${CMAKE_MATCH_1}" SWARM_WEB_BACKGROUND)
  set(SWARM_WEB_DESCRIPTION "A physics toy: circles and blocks swarm in a ring round your pointer or finger. Hold it down to widen the ring; add more of them with the keys or the buttons.")
  configure_file("${web}/index.html" "${folder}/index.html" @ONLY)
  configure_file("${web}/manifest.webmanifest" "${folder}/manifest.webmanifest" @ONLY)
  set(scripts page.js status.js program.js layout.js controls.js offline.js)
  set(configured "${folder}/index.html" "${folder}/manifest.webmanifest")
  foreach(script IN LISTS scripts)
    configure_file("${web}/${script}" "${folder}/${script}" COPYONLY)
    list(APPEND configured "${folder}/${script}")
  endforeach()
  set(still "${PROJECT_SOURCE_DIR}/docs/screenshot.png")
  set(pictures "${still}" "${SWARM_ICON_DIR}/favicon.ico")
  foreach(name swarm-192 swarm-512 swarm-maskable-192 swarm-maskable-512)
    list(APPEND pictures "${SWARM_ICON_DIR}/${name}.png")
  endforeach()
  set(copied "")
  set(files index.html ${scripts} swarm.js swarm.wasm manifest.webmanifest)
  foreach(picture IN LISTS pictures)
    get_filename_component(name "${picture}" NAME)
    add_custom_command(OUTPUT "${folder}/${name}"
      COMMAND ${CMAKE_COMMAND} -E copy "${picture}" "${folder}/${name}"
      DEPENDS "${picture}" swarm_icon
      VERBATIM)
    list(APPEND copied "${folder}/${name}")
    list(APPEND files "${name}")
  endforeach()
  add_custom_command(OUTPUT "${folder}/LICENSE.txt"
    COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/LICENSE" "${folder}/LICENSE.txt"
    DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE"
    VERBATIM)
  list(APPEND copied "${folder}/LICENSE.txt")
  list(APPEND files LICENSE.txt)
  # The narrow screenshot, 600 x 720: the still's columns 470 to 1069, round the ring that
  # scripts/screenshot.sh leaves about the pointer at (760, 380). rsvg-convert draws the still
  # pixel for pixel into a page of that size (an image it may read lies beside the drawing),
  # and writes no time into the PNG.
  set(narrow_dir "${CMAKE_CURRENT_BINARY_DIR}/screenshot-narrow")
  file(WRITE "${narrow_dir}/narrow.svg" [[<svg xmlns="http://www.w3.org/2000/svg" width="600" height="720">
  <image href="screenshot.png" x="-470" y="0" width="1280" height="720"/>
</svg>
]])
  add_custom_command(OUTPUT "${folder}/screenshot-narrow.png"
    COMMAND ${CMAKE_COMMAND} -E copy "${still}" "${narrow_dir}/screenshot.png"
    COMMAND "${SWARM_RSVG_CONVERT}" --output "${folder}/screenshot-narrow.png"
            "${narrow_dir}/narrow.svg"
    DEPENDS "${still}" "${narrow_dir}/narrow.svg"
    VERBATIM)
  list(APPEND copied "${folder}/screenshot-narrow.png")
  list(APPEND files screenshot-narrow.png)
  add_custom_command(OUTPUT "${folder}/sw.js"
    COMMAND ${CMAKE_COMMAND} "-DFOLDER=${folder}" "-DTEMPLATE=${web}/sw.js"
            "-DVERSION=${PROJECT_VERSION}" "-DFILES=${files}"
            -P "${SWARM_CMAKE_DIR}/web_site_worker.cmake"
    DEPENDS ${target} ${copied} ${configured}
            "${web}/sw.js" "${SWARM_CMAKE_DIR}/web_site_worker.cmake"
    VERBATIM)
  add_custom_target(${target}-site ALL DEPENDS "${folder}/sw.js")
endfunction()

# swarm_web_site_zip(target folder): the site of swarm_web_site(target folder) packed as
# swarm-<version>-<folder's name>.zip beside it, under a folder swarm-<folder's name>.
function(swarm_web_site_zip target folder)
  get_filename_component(name "${folder}" NAME)
  set(zip "${CMAKE_BINARY_DIR}/swarm-${PROJECT_VERSION}-${name}.zip")
  # Debian's (scripts/deps.sh), not another that comes first on the PATH.
  find_program(SWARM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  add_custom_command(OUTPUT "${zip}"
    COMMAND "${SWARM_PYTHON3}" "${SWARM_CMAKE_DIR}/zip_folder.py" "${folder}" "${zip}"
            "swarm-${name}" "${SWARM_SOURCE_DATE_EPOCH}"
    DEPENDS "${folder}/sw.js" "${SWARM_CMAKE_DIR}/zip_folder.py" ${target}-site
    COMMENT "Packing swarm-${PROJECT_VERSION}-${name}.zip"
    VERBATIM)
  add_custom_target(${target}-site-zip ALL DEPENDS "${zip}")
endfunction()
