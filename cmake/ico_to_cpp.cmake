# cmake -DINPUT=icon.ico -DOUTPUT=window_icon.cpp -P ico_to_cpp.cmake
#
# Writes the 32-bit bitmap images of a Windows icon file as the window icon that app/WindowIcon.h
# declares: each image's pixels as RGBA rows from the top, as GLFW takes them. An .ico image is
# a BITMAPINFOHEADER, then BGRA rows from the bottom, then a 1-bit mask that the alpha makes
# redundant; images stored as PNG (256 px) are left out.

foreach(var INPUT OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ico_to_cpp: ${var} is not set")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")

# little_endian(OUT offset bytes): the unsigned number stored at an offset of the file.
function(little_endian out offset bytes)
  set(value 0)
  math(EXPR last "${bytes} - 1")
  foreach(i RANGE ${last} 0 -1)
    math(EXPR pos "(${offset} + ${i}) * 2")
    string(SUBSTRING "${hex}" ${pos} 2 byte)
    math(EXPR value "${value} * 256 + 0x${byte}")
  endforeach()
  set(${out} ${value} PARENT_SCOPE)
endfunction()

if(size LESS 6)
  message(FATAL_ERROR "ico_to_cpp: ${INPUT} is too short for an icon file")
endif()
little_endian(reserved 0 2)
little_endian(type 2 2)
little_endian(count 4 2)
if(NOT reserved EQUAL 0 OR NOT type EQUAL 1 OR count EQUAL 0)
  message(FATAL_ERROR "ico_to_cpp: ${INPUT} is not an icon file")
endif()

set(tables "")
set(images "")
math(EXPR lastEntry "${count} - 1")
foreach(entry RANGE ${lastEntry})
  math(EXPR at "6 + ${entry} * 16")
  little_endian(length "${at} + 8" 4)
  little_endian(offset "${at} + 12" 4)
  if(offset LESS 0 OR length LESS 40)
    message(FATAL_ERROR "ico_to_cpp: image ${entry} of ${INPUT} is damaged")
  endif()
  math(EXPR end "${offset} + ${length}")
  if(end GREATER size)
    message(FATAL_ERROR "ico_to_cpp: ${INPUT} is truncated")
  endif()
  little_endian(header ${offset} 4)
  if(NOT header EQUAL 40)
    continue() # a PNG image (its signature starts 0x89 'P'), or an older header
  endif()
  little_endian(width "${offset} + 4" 4)
  little_endian(doubleHeight "${offset} + 8" 4)
  little_endian(bits "${offset} + 14" 2)
  little_endian(compression "${offset} + 16" 4)
  math(EXPR height "${doubleHeight} / 2")
  if(NOT bits EQUAL 32 OR NOT compression EQUAL 0 OR width LESS 1 OR NOT width EQUAL height)
    message(FATAL_ERROR "ico_to_cpp: image ${entry} of ${INPUT} is not a square 32-bit bitmap")
  endif()
  math(EXPR needed "40 + ${width} * ${height} * 4")
  if(length LESS needed)
    message(FATAL_ERROR "ico_to_cpp: image ${entry} of ${INPUT} is truncated")
  endif()

  # Rows from the top, each pixel's BGRA turned into RGBA.
  set(rows "")
  math(EXPR rowChars "${width} * 8")
  math(EXPR lastRow "${height} - 1")
  foreach(row RANGE ${lastRow} 0 -1)
    math(EXPR pos "(${offset} + 40 + ${row} * ${width} * 4) * 2")
    string(SUBSTRING "${hex}" ${pos} ${rowChars} line)
    string(REGEX REPLACE "(..)(..)(..)(..)" "0x\\3, 0x\\2, 0x\\1, 0x\\4, " line "${line}")
    string(APPEND rows "    ${line}\n")
  endforeach()
  string(APPEND tables "const std::uint8_t pixels${width}[] = {\n${rows}};\n\n")
  string(APPEND images "        {${width}, ${height}, {std::begin(pixels${width}), std::end(pixels${width})}},\n")
endforeach()
if(images STREQUAL "")
  message(FATAL_ERROR "ico_to_cpp: ${INPUT} holds no 32-bit bitmap")
endif()

file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} by ico_to_cpp.cmake. Do not edit.
#include \"WindowIcon.h\"

#include <cstdint>
#include <iterator>

namespace {

${tables}} // namespace

std::vector<stage::IconImage> windowIcon() {
    return {
${images}    };
}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
