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
file(STRINGS "${_swarm_changelog}" _swarm_lines)
list(GET _swarm_lines 0 _swarm_first)
if(NOT _swarm_first MATCHES "^@SWARM_APP_ID@ \\(@PROJECT_VERSION@\\) ")
  message(FATAL_ERROR "packaging/changelog.in must begin with this version's entry")
endif()

# "Fri, 25 Dec 2026 00:00:00 +0000" from a trailer line: sets <prefix>_DAY (YYYY-MM-DD) and
# <prefix>_EPOCH (seconds since 1970).
set(_swarm_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
function(_swarm_changelog_date trailer prefix)
  if(NOT trailer MATCHES
     ", ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([-+])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "packaging/changelog.in: no date in \"${trailer}\"")
  endif()
  # Kept before any other regular expression replaces them.
  foreach(n 1 2 3 4 5 6 7 8 9)
    set(m${n} "${CMAKE_MATCH_${n}}")
  endforeach()
  set(day ${m1})
  set(year ${m3})
  list(FIND _swarm_months ${m2} month)
  if(month LESS 0)
    message(FATAL_ERROR "packaging/changelog.in: no month \"${m2}\" in \"${trailer}\"")
  endif()
  # The leading zeros of the time and the offset would read as octal to math().
  foreach(n 4 5 6 8 9)
    string(REGEX REPLACE "^0(.)" "\\1" m${n} "${m${n}}")
  endforeach()
  math(EXPR month "${month} + 1")
  # Days since 1970-01-01 of a date of the proleptic Gregorian calendar, the year taken to
  # begin in March so that the leap day is its last (H. Hinnant's days_from_civil).
  set(y ${year})
  if(month LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR yoe "${y} - ${era} * 400")
  if(month GREATER 2)
    math(EXPR mp "${month} - 3")
  else()
    math(EXPR mp "${month} + 9")
  endif()
  math(EXPR doy "(153 * ${mp} + 2) / 5 + ${day} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  math(EXPR offset "${m8} * 3600 + ${m9} * 60")
  if(m7 STREQUAL "-")
    math(EXPR offset "-${offset}")
  endif()
  math(EXPR epoch "${days} * 86400 + ${m4} * 3600 + ${m5} * 60 + ${m6} - ${offset}")
  if(day LESS 10)
    set(day "0${day}")
  endif()
  if(month LESS 10)
    set(month "0${month}")
  endif()
  set(${prefix}_DAY "${year}-${month}-${day}" PARENT_SCOPE)
  set(${prefix}_EPOCH "${epoch}" PARENT_SCOPE)
endfunction()

function(_swarm_xml_escape var text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# The entries, newest first: "<package> (<version>) ...", "  * " items (continued on lines
# indented further), and the trailer " -- who  date".
set(SWARM_RELEASES_XML "")
set(_swarm_items "")
set(_swarm_item "")
set(_swarm_first_trailer "")
foreach(line IN LISTS _swarm_lines)
  if(line MATCHES "^[^ ].* \\(([^)]+)\\) ")
    set(_swarm_version "${CMAKE_MATCH_1}")
    string(REPLACE "@PROJECT_VERSION@" "${PROJECT_VERSION}" _swarm_version "${_swarm_version}")
  elseif(line MATCHES "^  \\* (.*)$")
    if(NOT _swarm_item STREQUAL "")
      list(APPEND _swarm_items "${_swarm_item}")
    endif()
    set(_swarm_item "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^    +(.*)$" AND NOT _swarm_item STREQUAL "")
    string(APPEND _swarm_item " ${CMAKE_MATCH_1}")
  elseif(line MATCHES "^ -- ")
    if(NOT _swarm_item STREQUAL "")
      list(APPEND _swarm_items "${_swarm_item}")
    endif()
    _swarm_changelog_date("${line}" _swarm_entry)
    if(_swarm_first_trailer STREQUAL "")
      set(_swarm_first_trailer "${line}")
      set(SWARM_RELEASE_DATE "${_swarm_entry_DAY}")
      set(_swarm_release_epoch "${_swarm_entry_EPOCH}")
    endif()
    string(APPEND SWARM_RELEASES_XML
           "    <release version=\"${_swarm_version}\" date=\"${_swarm_entry_DAY}\">\n"
           "      <description>\n")
    list(LENGTH _swarm_items _swarm_count)
    if(_swarm_count EQUAL 1)
      _swarm_xml_escape(_swarm_text "${_swarm_items}")
      string(APPEND SWARM_RELEASES_XML "        <p>${_swarm_text}</p>\n")
    else()
      string(APPEND SWARM_RELEASES_XML "        <ul>\n")
      foreach(_swarm_text IN LISTS _swarm_items)
        _swarm_xml_escape(_swarm_text "${_swarm_text}")
        string(APPEND SWARM_RELEASES_XML "          <li>${_swarm_text}</li>\n")
      endforeach()
      string(APPEND SWARM_RELEASES_XML "        </ul>\n")
    endif()
    string(APPEND SWARM_RELEASES_XML "      </description>\n    </release>\n")
    set(_swarm_items "")
    set(_swarm_item "")
  endif()
endforeach()
if(_swarm_first_trailer STREQUAL "")
  message(FATAL_ERROR "packaging/changelog.in: its first entry has no trailer line with a date")
endif()
string(REGEX REPLACE "\n$" "" SWARM_RELEASES_XML "${SWARM_RELEASES_XML}")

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
