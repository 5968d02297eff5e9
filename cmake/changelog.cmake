# Debian's changelog read for a release (cmake/Release.cmake):
#   swarm_read_changelog(<file> <version>)   reads the changelog <file>, whose entries' versions
#       may be @PROJECT_VERSION@ (read as <version>), newest first, and sets
#       SWARM_CHANGELOG_ENTRIES   one "<version> <YYYY-MM-DD> <seconds since 1970>" for each
#                                 entry: the day as its trailer writes it, in its own zone;
#       SWARM_RELEASES_XML        the entries as AppStream's <release> elements, each entry's
#                                 items its description.
# As a script it prints both, one a line (the tests read it):
#   cmake -DCHANGELOG=<file> -DVERSION=<version> -P cmake/changelog.cmake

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
  list(FIND _swarm_months ${m2} month)
  if(month LESS 0)
    message(FATAL_ERROR "packaging/changelog.in: no month \"${m2}\" in \"${trailer}\"")
  endif()
  # The day as two digits, whether the trailer writes its leading zero or not.
  string(REGEX REPLACE "^([0-9])$" "0\\1" day "${m1}")
  set(year ${m3})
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

# An entry is "<package> (<version>) ...", then "  * " items (continued on lines indented
# further), then the trailer " -- who  date". An item's text is kept as XML as it is read,
# so that a semicolon in it is no list's.
function(swarm_read_changelog file version)
  file(STRINGS "${file}" lines)
  set(entries "")
  set(xml "")
  set(items "")
  set(count 0)
  set(item "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^ -- " OR line MATCHES "^  \\* ")
      if(NOT item STREQUAL "")
        _swarm_xml_escape(item "${item}")
        string(APPEND items "          <li>${item}</li>\n")
        math(EXPR count "${count} + 1")
        set(last "${item}")
      endif()
      set(item "")
    endif()
    if(line MATCHES "^[^ ].* \\(([^)]+)\\) ")
      string(REPLACE "@PROJECT_VERSION@" "${version}" entry_version "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  \\* (.*)$")
      set(item "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^    +(.*)$" AND NOT item STREQUAL "")
      string(APPEND item " ${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ -- ")
      _swarm_changelog_date("${line}" entry)
      list(APPEND entries "${entry_version} ${entry_DAY} ${entry_EPOCH}")
      string(APPEND xml "    <release version=\"${entry_version}\" date=\"${entry_DAY}\">\n"
                        "      <description>\n")
      if(count EQUAL 1)
        string(APPEND xml "        <p>${last}</p>\n")
      else()
        string(APPEND xml "        <ul>\n${items}        </ul>\n")
      endif()
      string(APPEND xml "      </description>\n    </release>\n")
      set(items "")
      set(count 0)
    endif()
  endforeach()
  string(REGEX REPLACE "\n$" "" xml "${xml}")
  set(SWARM_CHANGELOG_ENTRIES "${entries}" PARENT_SCOPE)
  set(SWARM_RELEASES_XML "${xml}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  swarm_read_changelog("${CHANGELOG}" "${VERSION}")
  foreach(entry IN LISTS SWARM_CHANGELOG_ENTRIES)
    message("${entry}")
  endforeach()
  message("${SWARM_RELEASES_XML}")
endif()
