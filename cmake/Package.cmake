# The desktop program installed as Debian's policy wants a game (scripts/package.sh builds the
# package): the program in games/ under its own name (SWARM_APP_ID), a desktop entry, the icon
# in the hicolor theme, AppStream metainfo, a manual page in section 6, and the copyright and
# changelog in share/doc; and the package's control file, with which scripts/package.sh packs
# what `cmake --install` puts there. Linux desktop builds only.
#
# The files written from packaging/*.in at configure time lie in SWARM_PACKAGING_DIR, the desktop
# entry as ${SWARM_PACKAGING_DIR}/${SWARM_DESKTOP_ID}.desktop, for the tests.

set(SWARM_PACKAGE_MAINTAINER "swarm developers <swarm@example.org>" CACHE STRING
    "The package's Maintainer, and the changelog's and copyright's contact")
# The desktop entry's and the metainfo's id: AppStream wants a reversed domain name of the
# project's, without hyphens.
set(SWARM_DESKTOP_ID "org.example.swarm_toy" CACHE STRING
    "The id of the desktop entry and the AppStream metainfo (a reversed domain name)")
if(NOT SWARM_PACKAGE_MAINTAINER MATCHES "<([^<>@ ]+@[^<>@ ]+)>$")
  message(FATAL_ERROR "SWARM_PACKAGE_MAINTAINER is \"Name <address>\", not \"${SWARM_PACKAGE_MAINTAINER}\"")
endif()
set(SWARM_PACKAGE_EMAIL "${CMAKE_MATCH_1}")
set(SWARM_PACKAGING_DIR "${PROJECT_BINARY_DIR}/packaging")
set(SWARM_INSTALLED_PROGRAM "${CMAKE_INSTALL_PREFIX}/games/${SWARM_APP_ID}")
string(TOUPPER "${SWARM_APP_ID}" SWARM_APP_ID_UPPER)
set(source "${PROJECT_SOURCE_DIR}/packaging")

# Where the project lives online, a placeholder like the domain until it has its own: the
# copyright's Source, the metainfo's home page, and its screenshot, the still that the site's
# folder holds (screenshot.png), once the site is put there.
set(SWARM_HOMEPAGE "https://swarm.example.org/" CACHE STRING
    "The project's address (ending in a slash), where the site's folder is put online")
if(NOT SWARM_HOMEPAGE MATCHES "^https://.*/$")
  message(FATAL_ERROR "SWARM_HOMEPAGE is an https:// address ending in a slash, not \"${SWARM_HOMEPAGE}\"")
endif()

# The licence's text for the copyright file, as Debian's format wants it: each line indented
# by one space, an empty line as " .". From the permission on: the copyright line is the
# file's own.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" licence)
string(FIND "${licence}" "Permission is hereby granted" at)
if(at LESS 0)
  message(FATAL_ERROR "LICENSE is not the MIT licence's text")
endif()
string(SUBSTRING "${licence}" ${at} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
set(SWARM_COPYRIGHT_LICENSE " ${licence}")

configure_file("${source}/swarm.desktop.in" "${SWARM_PACKAGING_DIR}/${SWARM_DESKTOP_ID}.desktop"
               @ONLY)
configure_file("${source}/swarm.metainfo.xml.in"
               "${SWARM_PACKAGING_DIR}/${SWARM_DESKTOP_ID}.metainfo.xml" @ONLY)
configure_file("${source}/swarm.6.in" "${SWARM_PACKAGING_DIR}/${SWARM_APP_ID}.6" @ONLY)
configure_file("${source}/copyright.in" "${SWARM_PACKAGING_DIR}/copyright" @ONLY)
configure_file("${source}/changelog.in" "${SWARM_PACKAGING_DIR}/changelog" @ONLY)

# Debian compresses manual pages and changelogs with gzip -9n: no name, no time stamp.
find_program(SWARM_GZIP gzip REQUIRED)
set(compressed "")
foreach(file ${SWARM_APP_ID}.6 changelog)
  add_custom_command(
    OUTPUT "${SWARM_PACKAGING_DIR}/${file}.gz"
    COMMAND "${SWARM_GZIP}" -9nf --keep "${SWARM_PACKAGING_DIR}/${file}"
    DEPENDS "${SWARM_PACKAGING_DIR}/${file}"
    COMMENT "Compressing ${file}"
    VERBATIM)
  list(APPEND compressed "${SWARM_PACKAGING_DIR}/${file}.gz")
endforeach()
add_custom_target(swarm_packaging ALL DEPENDS ${compressed})

# What `cmake --install` puts where: the program under its installed name, stripped with
# --strip as Debian's dh_strip would; the folders it makes readable by all, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(PROGRAMS "$<TARGET_FILE:swarm>" DESTINATION games RENAME ${SWARM_APP_ID})
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/${SWARM_APP_ID}\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES "${SWARM_PACKAGING_DIR}/${SWARM_DESKTOP_ID}.desktop" DESTINATION share/applications)
install(FILES "${SWARM_PACKAGING_DIR}/${SWARM_DESKTOP_ID}.metainfo.xml"
        DESTINATION share/metainfo)
install(FILES "${SWARM_PACKAGING_DIR}/${SWARM_APP_ID}.6.gz" DESTINATION share/man/man6)
install(FILES "${SWARM_PACKAGING_DIR}/copyright" "${SWARM_PACKAGING_DIR}/changelog.gz"
        DESTINATION share/doc/${SWARM_APP_ID})
install(FILES "${SWARM_ICON_SVG}" DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${SWARM_APP_ID}.svg)
foreach(size IN LISTS SWARM_ICON_SIZES)
  swarm_icon_png(${size} png)
  install(FILES "${png}" DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME ${SWARM_APP_ID}.png)
endforeach()

# The package's control file but for what scripts/package.sh finds once the files are
# installed: the architecture, the installed size and Depends (from dpkg-shlibdeps).
configure_file("${source}/control.in" "${SWARM_PACKAGING_DIR}/control" @ONLY)
