# Placeholder: the font table generator is written with the bitmap text.
function(stage_embed_font out_var)
  set(${out_var} "" PARENT_SCOPE)
endfunction()
