# swarm's icon (icon/), rendered at build time with Debian's tools: rsvg-convert (librsvg2-bin)
# draws the PNGs, icotool (icoutils) packs them into .ico files. Nothing rendered is committed.
# Included once, from the top-level CMakeLists.txt, in every build (desktop, Windows, web).
#
# What a user of this module calls or reads:
#   target swarm_icon            renders everything below (part of ALL); a target that reads
#                                the files adds a dependency on it
#   SWARM_ICON_DIR               the folder of the rendered files, ${PROJECT_BINARY_DIR}/icon
#   SWARM_ICON_SVG               the scalable icon itself (icon/swarm.svg)
#   SWARM_ICON_SIZES             the sizes of the square PNGs: 16 22 24 32 48 64 128 192 256 512
#   ${SWARM_ICON_DIR}/swarm-<N>.png            for each N of SWARM_ICON_SIZES, transparent
#                                              round the rounded tile
#   ${SWARM_ICON_DIR}/swarm-maskable-<N>.png   N 192 and 512: the web's maskable icon, the
#                                              cream filling the square, the ring inside the
#                                              safe zone
#   ${SWARM_ICON_DIR}/swarm.ico                Windows' icon: 16 24 32 48 64 256 px
#   ${SWARM_ICON_DIR}/favicon.ico              the page's: 16 32 48 px
#   swarm_icon_png(<size> <var>)               sets <var> to the path of a PNG of that size
#   swarm_embed_window_icon(<var>)             adds the rule that writes the window's icon as
#                                              C++ (window_icon.cpp, from swarm.ico's images)
#                                              and sets <var> to it; see window_icon.h there

set(SWARM_ICON_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../icon")
get_filename_component(SWARM_ICON_SOURCE_DIR "${SWARM_ICON_SOURCE_DIR}" ABSOLUTE)
set(SWARM_ICON_SVG "${SWARM_ICON_SOURCE_DIR}/swarm.svg")
set(SWARM_ICON_DIR "${PROJECT_BINARY_DIR}/icon")
set(SWARM_ICON_SIZES 16 22 24 32 48 64 128 192 256 512)
set(SWARM_ICON_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")

find_program(SWARM_RSVG_CONVERT rsvg-convert)
find_program(SWARM_ICOTOOL icotool)
if(NOT SWARM_RSVG_CONVERT OR NOT SWARM_ICOTOOL)
  message(FATAL_ERROR "The icon needs rsvg-convert (librsvg2-bin) and icotool (icoutils): "
                      "install them (scripts/deps.sh)")
endif()

# The PNG of one size: 16 px from its own drawing on the pixel grid, up to 48 px without the
# circles' turn lines (small.css), the whole drawing above.
function(_swarm_render_png size output)
  set(extra "")
  set(source "${SWARM_ICON_SVG}")
  if(size EQUAL 16)
    set(source "${SWARM_ICON_SOURCE_DIR}/swarm-16.svg")
  elseif(size LESS_EQUAL 48)
    set(extra --stylesheet "${SWARM_ICON_SOURCE_DIR}/small.css")
  endif()
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${SWARM_RSVG_CONVERT}" --width ${size} --height ${size} ${extra}
            --output "${output}" "${source}"
    DEPENDS "${source}" "${SWARM_ICON_SOURCE_DIR}/small.css"
    COMMENT "Rendering the ${size} px icon"
    VERBATIM)
endfunction()

function(swarm_icon_png size var)
  set(${var} "${SWARM_ICON_DIR}/swarm-${size}.png" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY "${SWARM_ICON_DIR}")
set(_swarm_icon_outputs "")
foreach(size IN LISTS SWARM_ICON_SIZES)
  _swarm_render_png(${size} "${SWARM_ICON_DIR}/swarm-${size}.png")
  list(APPEND _swarm_icon_outputs "${SWARM_ICON_DIR}/swarm-${size}.png")
endforeach()

foreach(size 192 512)
  set(output "${SWARM_ICON_DIR}/swarm-maskable-${size}.png")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${SWARM_RSVG_CONVERT}" --width ${size} --height ${size}
            --background-color "#FDEFC2" --stylesheet "${SWARM_ICON_SOURCE_DIR}/maskable.css"
            --output "${output}" "${SWARM_ICON_SVG}"
    DEPENDS "${SWARM_ICON_SVG}" "${SWARM_ICON_SOURCE_DIR}/maskable.css"
    COMMENT "Rendering the ${size} px maskable icon"
    VERBATIM)
  list(APPEND _swarm_icon_outputs "${output}")
endforeach()

# An .ico of PNGs of the sizes given: those below 256 px stored as uncompressed bitmaps, which
# every reader of .ico files takes (and which the window icon is read from), 256 px as PNG.
function(_swarm_pack_ico output)
  set(images "")
  set(inputs "")
  foreach(size IN LISTS ARGN)
    if(size EQUAL 256)
      list(APPEND images "--raw=${SWARM_ICON_DIR}/swarm-${size}.png")
    else()
      list(APPEND images "${SWARM_ICON_DIR}/swarm-${size}.png")
    endif()
    list(APPEND inputs "${SWARM_ICON_DIR}/swarm-${size}.png")
  endforeach()
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${SWARM_ICOTOOL}" --create --output "${output}" ${images}
    DEPENDS ${inputs}
    COMMENT "Packing ${output}"
    VERBATIM)
endfunction()
_swarm_pack_ico("${SWARM_ICON_DIR}/swarm.ico" 16 24 32 48 64 256)
_swarm_pack_ico("${SWARM_ICON_DIR}/favicon.ico" 16 32 48)
list(APPEND _swarm_icon_outputs "${SWARM_ICON_DIR}/swarm.ico" "${SWARM_ICON_DIR}/favicon.ico")

add_custom_target(swarm_icon ALL DEPENDS ${_swarm_icon_outputs})

# The window's icon as C++ tables, from swarm.ico's bitmaps (16 to 64 px), so that the program
# needs no file at run time; window_icon.h declares what it defines.
function(swarm_embed_window_icon var)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/generated")
  set(output "${dir}/window_icon.cpp")
  set(script "${SWARM_ICON_CMAKE_DIR}/ico_to_cpp.cmake")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${SWARM_ICON_DIR}/swarm.ico" "-DOUTPUT=${output}" -P
            "${script}"
    DEPENDS "${SWARM_ICON_DIR}/swarm.ico" "${script}" swarm_icon
    COMMENT "Embedding the window's icon"
    VERBATIM)
  set(${var} "${output}" PARENT_SCOPE)
endfunction()
