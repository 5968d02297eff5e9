# What every build (desktop, Windows, web) takes from the release it belongs to, so that one
# commit gives the same bytes wherever and whenever it is built (docs/release.md):
#   SWARM_RELEASE_DATE        the date of the changelog's first entry, YYYY-MM-DD: the manual's
#                             and the metainfo's date of this version;
#   SWARM_SOURCE_DATE_EPOCH   the time every packed file is dated: SOURCE_DATE_EPOCH where the
#                             caller sets it, else the first entry's time, in seconds since
#                             1970 (kept in the cache, where the packing scripts read it);
#   SWARM_RELEASES_XML        the changelog's entries as AppStream's <release> elements;
#   compile options           the source and build folders' paths mapped to fixed names in
#                             everything compiled (__FILE__, debug info), so that neither the
#                             clone's place nor the build folder's reaches a program or its
#                             build ID.
# The changelog (packaging/changelog.in) is Debian's format; its first entry is this version's.

set(_swarm_changelog "${PROJECT_SOURCE_DIR}/packaging/changelog.in")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_swarm_changelog}")
file(STRINGS "${_swarm_changelog}" _swarm_first LIMIT_COUNT 1)
if(NOT _swarm_first MATCHES "^@SWARM_APP_ID@ \\(@PROJECT_VERSION@\\) ")
  message(FATAL_ERROR "packaging/changelog.in must begin with this version's entry")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/changelog.cmake)
swarm_read_changelog("${_swarm_changelog}" "${PROJECT_VERSION}")
if(NOT SWARM_CHANGELOG_ENTRIES)
  message(FATAL_ERROR "packaging/changelog.in: its first entry has no trailer line with a date")
endif()
list(GET SWARM_CHANGELOG_ENTRIES 0 _swarm_first)
separate_arguments(_swarm_first)
list(GET _swarm_first 1 SWARM_RELEASE_DATE)
list(GET _swarm_first 2 _swarm_release_epoch)

if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is a number of seconds, not \"$ENV{SOURCE_DATE_EPOCH}\"")
  endif()
  set(_swarm_release_epoch "$ENV{SOURCE_DATE_EPOCH}")
endif()
set(SWARM_SOURCE_DATE_EPOCH "${_swarm_release_epoch}" CACHE INTERNAL
    "The time every packed file is dated, seconds since 1970")

# The build folder mapped after the sources, so that it wins where it lies inside them (GCC
# takes the last map that matches, clang the longest).
# Not for the Windows resource compiler, which takes no such option.
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
                    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>")
