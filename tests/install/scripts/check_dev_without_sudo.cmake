# scripts/dev as a user, with packages missing and no sudo on the machine:
# each command says in one line what is missing and what to run instead, and
# stops with status 1 before it builds anything. The search path holds only
# the tools the script needs up to there, and a dpkg-query that finds
# nothing installed; as root the script runs as nobody.
include(${CMAKE_CURRENT_LIST_DIR}/require.cmake)
require_variables(SOURCE WORK)

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(as_user "")
set(base ${WORK}/dev-without-sudo)
set(dev ${SOURCE}/scripts/dev)
if(uid EQUAL 0)
  find_program(setpriv setpriv REQUIRED)
  set(as_user ${setpriv} --reuid=65534 --regid=65534 --clear-groups --)
  # The checkout and its build may lie where nobody may look (root's home, a
  # folder of mode 0700): the user runs a copy of the script, which reads
  # nothing else of the checkout before it stops, beside its search path.
  string(RANDOM LENGTH 12 tag)
  set(base /tmp/quibbet-dev-without-sudo-${tag})
  set(dev ${base}/scripts/dev)
endif()
set(bin ${base}/bin)
file(REMOVE_RECURSE ${base})
file(MAKE_DIRECTORY ${bin})
if(uid EQUAL 0)
  file(MAKE_DIRECTORY ${base}/scripts)
  file(COPY ${SOURCE}/scripts/dev DESTINATION ${base}/scripts
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
foreach(tool bash dirname id grep)
  find_program(found_${tool} ${tool} REQUIRED)
  file(CREATE_LINK ${found_${tool}} ${bin}/${tool} SYMBOLIC)
endforeach()
file(WRITE ${bin}/dpkg-query "#!/bin/sh\nexit 1\n")
file(CHMOD ${bin}/dpkg-query PERMISSIONS OWNER_READ OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(folders ${base} ${bin})
if(uid EQUAL 0)
  list(APPEND folders ${base}/scripts)
endif()
file(CHMOD ${folders} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

foreach(command run test package)
  execute_process(COMMAND ${as_user} /usr/bin/env -i PATH=${bin} HOME=/nonexistent ${dev} ${command}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX MATCHALL "\n" ends "${err}")
  list(LENGTH ends lines)
  if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR NOT lines EQUAL 1)
    message(FATAL_ERROR "scripts/dev ${command} ended with ${rc}, said\n${out}and on standard error\n${err}")
  endif()
  foreach(part "^scripts/dev ${command}: cmake " " not installed and no sudo here: as root run 'apt-get install "
               "', then 'scripts/dev ${command}' again\n$")
    if(NOT err MATCHES "${part}")
      message(FATAL_ERROR "scripts/dev ${command}: no \"${part}\" in\n${err}")
    endif()
  endforeach()
  message(STATUS "scripts/dev ${command}: ${err}")
endforeach()
if(uid EQUAL 0)
  file(REMOVE_RECURSE ${base})
endif()
