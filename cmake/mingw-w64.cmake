# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64). The posix
# variants of the compilers: the win32-threads ones have no std::thread. Libraries built for
# Windows (scripts/windows.sh installs GLFW, GLEW and Box2D into one prefix) are found under
# SWARM_WINDOWS_PREFIX, and only there: nothing of the build machine's own is taken.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${SWARM_WINDOWS_PREFIX})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SWARM_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The C and C++ runtimes (and winpthreads, which std::thread uses) linked in: the program runs
# on a Windows machine with nothing installed beside it. No time stamp in the PE header (nor
# the checksum that follows from it): the same sources make the same program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
# Debian's sources of the libraries (scripts/windows.sh fetches them; the package check reads
# this from the cache): their place is kept out of what is built from them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SWARM_WINDOWS_SOURCES_DIR)
if(SWARM_WINDOWS_SOURCES_DIR)
  set(CMAKE_C_FLAGS_INIT "-ffile-prefix-map=${SWARM_WINDOWS_SOURCES_DIR}=sources")
  set(CMAKE_CXX_FLAGS_INIT "-ffile-prefix-map=${SWARM_WINDOWS_SOURCES_DIR}=sources")
endif()
# printf and its kin from MinGW-w64 rather than msvcrt.dll, whose formats lack C99's (%zu,
# %lld): log lines read as they do elsewhere.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
