# One case of the direction check: a file of a room that includes HEADER, compiled as the
# room's own files are (its include folders, INCLUDES, joined with "|"); EXPECT "builds" or
# "fails", and a failure must be the header not found, not some other error.
#   cmake -DCOMPILER=... -DINCLUDES=a|b -DHEADER=core/context.h -DEXPECT=fails -DWORK=dir -P check.cmake
file(MAKE_DIRECTORY "${WORK}")
set(source "${WORK}/planted.cpp")
file(WRITE "${source}" "#include \"${HEADER}\"\n")
string(REPLACE "|" ";" folders "${INCLUDES}")
set(flags)
foreach(folder IN LISTS folders)
  list(APPEND flags "-I${folder}")
endforeach()
execute_process(COMMAND "${COMPILER}" -std=c++17 -fsyntax-only ${flags} "${source}"
                RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
if(EXPECT STREQUAL "builds")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${HEADER} should be seen from here, and is not:\n${errors}")
  endif()
elseif(status EQUAL 0)
  message(FATAL_ERROR "${HEADER} is seen from here against the direction: it compiled")
elseif(NOT errors MATCHES "${HEADER}: No such file|'${HEADER}' file not found")
  message(FATAL_ERROR "${HEADER} failed for another reason than not being seen:\n${errors}")
endif()
