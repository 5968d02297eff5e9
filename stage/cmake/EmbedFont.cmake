# The built-in bitmap font, turned into a C++ table at build time so that the program does
# not need the font file at run time. The source is the public-domain 8 x 14 console font
# that Debian's console-setup-linux ships.

set(STAGE_FONT_FILE "/usr/share/consolefonts/Lat15-Fixed14.psf.gz"
    CACHE FILEPATH "Gzipped PSF1 8 x 14 console font embedded as stage's bitmap font")

# stage_embed_font(OUT_VAR): adds the rule that generates the font table and sets OUT_VAR to
# the generated source, to be compiled into the stage library.
function(stage_embed_font out_var)
  if(NOT EXISTS "${STAGE_FONT_FILE}")
    message(FATAL_ERROR "Bitmap font ${STAGE_FONT_FILE} not found: install console-setup-linux "
                        "(scripts/deps.sh) or set STAGE_FONT_FILE")
  endif()
  find_program(STAGE_GZIP gzip REQUIRED)

  set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/psf_to_cpp.cmake")
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/generated")
  set(out "${dir}/bitmap_font_table.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" "-DGZIP=${STAGE_GZIP}" "-DINPUT=${STAGE_FONT_FILE}"
            "-DWORK=${dir}/bitmap_font.psf" "-DOUTPUT=${out}" -P "${script}"
    DEPENDS "${STAGE_FONT_FILE}" "${script}"
    COMMENT "Embedding the bitmap font"
    VERBATIM)
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()
