# cmake -DGZIP=gzip -DINPUT=font.psf.gz -DWORK=font.psf -DOUTPUT=table.cpp -P psf_to_cpp.cmake
#
# Decompresses a PSF1 console font with 14-row glyphs and writes the glyphs of the code points
# 32 to 127 as the table that bitmap_font.h declares. When the font has a Unicode table, code
# points are mapped to glyphs through it (the first glyph that lists the code point wins);
# otherwise glyph n is code point n.

foreach(var GZIP INPUT WORK OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "psf_to_cpp: ${var} is not set")
  endif()
endforeach()

get_filename_component(workDir "${WORK}" DIRECTORY)
file(MAKE_DIRECTORY "${workDir}")
execute_process(COMMAND "${GZIP}" -dc "${INPUT}" OUTPUT_FILE "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "psf_to_cpp: could not decompress ${INPUT} (${rc})")
endif()
file(READ "${WORK}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")

# byte_at(OUT offset): the byte at an offset of the file, as a number.
macro(byte_at out offset)
  math(EXPR _pos "(${offset}) * 2")
  string(SUBSTRING "${hex}" ${_pos} 2 _byte)
  math(EXPR ${out} "0x${_byte}")
endmacro()

set(rows 14)
if(size LESS 4)
  message(FATAL_ERROR "psf_to_cpp: ${INPUT} is too short for a PSF1 font")
endif()
byte_at(magic0 0)
byte_at(magic1 1)
byte_at(mode 2)
byte_at(charSize 3)
if(NOT magic0 EQUAL 0x36 OR NOT magic1 EQUAL 0x04)
  message(FATAL_ERROR "psf_to_cpp: ${INPUT} is not a PSF1 font")
endif()
if(NOT charSize EQUAL rows)
  message(FATAL_ERROR "psf_to_cpp: ${INPUT} has ${charSize}-row glyphs, 14 needed")
endif()
math(EXPR glyphCount "256 + (${mode} & 1) * 256") # mode bit 0: 512 glyphs
math(EXPR tableStart "4 + ${glyphCount} * ${rows}")
if(size LESS tableStart)
  message(FATAL_ERROR "psf_to_cpp: ${INPUT} is truncated")
endif()

# glyphOf_<code>: the glyph index of each code point 32..127 that the font has.
math(EXPR hasTable "${mode} & 2")
if(hasTable)
  set(offset ${tableStart})
  set(glyph 0)
  set(inSequence FALSE)
  while(glyph LESS glyphCount)
    math(EXPR next "${offset} + 1")
    if(NOT next LESS size)
      message(FATAL_ERROR "psf_to_cpp: the Unicode table of ${INPUT} is truncated")
    endif()
    byte_at(lo ${offset})
    byte_at(hi ${next})
    math(EXPR unit "${lo} + ${hi} * 256")
    math(EXPR offset "${offset} + 2")
    if(unit EQUAL 0xFFFF)
      math(EXPR glyph "${glyph} + 1")
      set(inSequence FALSE)
    elseif(unit EQUAL 0xFFFE)
      # Combining sequences follow; a single code point never maps through one.
      set(inSequence TRUE)
    elseif(NOT inSequence AND unit GREATER_EQUAL 32 AND unit LESS 128)
      if(NOT DEFINED glyphOf_${unit})
        set(glyphOf_${unit} ${glyph})
      endif()
    endif()
  endwhile()
else()
  foreach(code RANGE 32 127)
    set(glyphOf_${code} ${code})
  endforeach()
endif()

set(glyphRows "")
set(present "")
foreach(code RANGE 32 127)
  if(DEFINED glyphOf_${code})
    set(line "    {")
    foreach(row RANGE 0 13)
      byte_at(value "4 + ${glyphOf_${code}} * ${rows} + ${row}")
      math(EXPR value "${value}" OUTPUT_FORMAT HEXADECIMAL)
      string(APPEND line "${value}, ")
    endforeach()
    string(APPEND glyphRows "${line}}, // ${code}\n")
    string(APPEND present "true, ")
  else()
    string(APPEND glyphRows "    {}, // ${code}: not in the font\n")
    string(APPEND present "false, ")
  endif()
endforeach()

file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} by psf_to_cpp.cmake. Do not edit.
#include \"draw/bitmap_font.h\"

namespace stage::detail {

const std::uint8_t bitmapFontGlyphs[bitmapFontCount][bitmapFontRows] = {
${glyphRows}};

const bool bitmapFontPresent[bitmapFontCount] = {${present}};

} // namespace stage::detail
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
