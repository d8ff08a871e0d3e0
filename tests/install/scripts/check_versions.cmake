# The files that name the version beside project(VERSION) name the same one:
# the newest release in the metainfo and the newest entry of the change log.
include(${CMAKE_CURRENT_LIST_DIR}/require.cmake)
require_variables(SOURCE VERSION)
# `pattern` finds the newest version named in `text`, the file's `what`.
function(expect_version what text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "the ${what} names no version: '${text}'")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "the ${what} is ${CMAKE_MATCH_1}, not ${VERSION}")
  endif()
endfunction()

file(READ ${SOURCE}/install/quibbet.metainfo.xml metainfo)
expect_version("metainfo's newest release" "${metainfo}" "<release version=\"([^\"]*)\"")
file(STRINGS ${SOURCE}/install/changelog first LIMIT_COUNT 1)
expect_version("change log's newest entry" "${first}" "^quibbet \\(([^)]*)\\) ")
