# Project-wide compiler settings, applied per target so that a parent project's
# flags are left alone.
set(SWARM_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# A linker that can list the files it read, as the compiler lists the headers: the package
# check in tests/packages reads both.
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:--dependency-file=${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/probe.d"
                  SWARM_LINKER_DEPENDENCY_FILE)

function(swarm_target_settings target)
  target_compile_features(${target} PUBLIC cxx_std_17)
  get_target_property(type ${target} TYPE)
  if(SWARM_LINKER_DEPENDENCY_FILE AND type MATCHES "EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY")
    get_target_property(dir ${target} BINARY_DIR)
    target_link_options(${target} PRIVATE
                        "LINKER:--dependency-file=${dir}/CMakeFiles/${target}.dir/link.d")
  endif()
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
      # Any report ends the program, so that a test fails on it rather than logging on. GCC's
      # "undefined" leaves out a float converted to an integer that cannot hold it.
      set(sanitizers address,undefined,float-cast-overflow)
      target_compile_options(${target} PUBLIC -fsanitize=${sanitizers} -fno-omit-frame-pointer
                                              -fno-sanitize-recover=all)
      target_link_options(${target} PUBLIC -fsanitize=${sanitizers})
      if(SWARM_FUZZ)
        # Coverage for libFuzzer in every target; the fuzz target links libFuzzer itself.
        target_compile_options(${target} PUBLIC -fsanitize=fuzzer-no-link)
      endif()
      if(type STREQUAL "EXECUTABLE")
        target_sources(${target} PRIVATE ${SWARM_CMAKE_DIR}/keep_loaded_libraries.cpp)
        # Exported, so that it takes the place of libc's for the libraries loaded later.
        target_link_options(${target} PRIVATE -Wl,--export-dynamic-symbol=dlclose)
      endif()
    endif()
  endif()
endfunction()
