# Project-wide compiler settings, applied per target so that a parent project's
# flags are left alone.
set(SWARM_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(swarm_target_settings target)
  target_compile_features(${target} PUBLIC cxx_std_17)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(SWARM_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE -Werror)
      if(SWARM_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC's instrumentation hides initialisations from its flow analysis, so it reports
        # uninitialised reads inside the standard library (std::regex's std::function) that
        # the plain build does not see. That build keeps the warning, and fatal.
        target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
      endif()
    endif()
    if(SWARM_SANITIZE)
      # Any report ends the program, so that a test fails on it rather than logging on.
      target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer
                                              -fno-sanitize-recover=all)
      target_link_options(${target} PUBLIC -fsanitize=address,undefined)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_sources(${target} PRIVATE ${SWARM_CMAKE_DIR}/keep_loaded_libraries.cpp)
        # Exported, so that it takes the place of libc's for the libraries loaded later.
        target_link_options(${target} PRIVATE -Wl,--export-dynamic-symbol=dlclose)
      endif()
    endif()
  endif()
endfunction()
