# Writes a site folder's service worker: the template (web/sw.js) with the lines that name the
# build, so that the worker keeps exactly this build's files.
#   cmake -DFOLDER=dir -DTEMPLATE=web/sw.js -DVERSION=x.y.z -DFILES="index.html;swarm.js;..."
#         -P web_site_worker.cmake
# FILES are the folder's files the page needs, named relative to it; FOLDER/sw.js is written.
# The build is named from the version and the files' content (the SHA-256 of every file's name
# and SHA-256), so that any change to any of them makes a new build (and a new worker, which
# the browser installs), and the same files make the same one. The worker checks each file it fetches against its
# SHA-256 here, so that a host caught half-way through an upload is never kept as a build.
cmake_minimum_required(VERSION 3.21)
foreach(variable FOLDER TEMPLATE VERSION FILES)
  if(NOT DEFINED ${variable} OR "${${variable}}" STREQUAL "")
    message(FATAL_ERROR "web_site_worker.cmake: ${variable} is not set")
  endif()
endforeach()

list(SORT FILES)
set(listing "")
set(entries "")
foreach(name IN LISTS FILES)
  if(name STREQUAL "sw.js" OR name MATCHES "[\"'\\\\]" OR NOT EXISTS "${FOLDER}/${name}")
    message(FATAL_ERROR "web_site_worker.cmake: no file \"${name}\" the worker can keep in ${FOLDER}")
  endif()
  file(SHA256 "${FOLDER}/${name}" digest)
  string(APPEND listing "${name} ${digest}\n")
  list(APPEND entries "    \"${name}\": \"${digest}\"")
endforeach()
string(SHA256 build "${listing}")
string(SUBSTRING "${build}" 0 16 build)
set(build "${VERSION}-${build}")
list(JOIN entries ",\n" entries)

file(READ "${TEMPLATE}" template)
# JSON, which a test can read back.
set(site "const site = {\n  \"version\": \"${VERSION}\",\n  \"build\": \"${build}\",\n  \"files\": {\n${entries}\n  }\n};\n")
string(REPLACE "const site = undefined; // written by the build\n" "${site}" worker "${template}")
if(worker STREQUAL template)
  message(FATAL_ERROR "web_site_worker.cmake: ${TEMPLATE} has no line \"const site = undefined; // written by the build\"")
endif()
file(WRITE "${FOLDER}/sw.js" "${worker}")
