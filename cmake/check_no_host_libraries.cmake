# Fails when BINARY needs a shared library that only hosts may use (or,
# given REFUSE, one whose name that regular expression matches).
#   cmake -DBINARY=file [-DREFUSE=regex] -P check_no_host_libraries.cmake
if(NOT DEFINED REFUSE)
  set(REFUSE "libpng|libz\\.|libfreetype|libSDL|libncurses")
endif()
execute_process(COMMAND readelf -d "${BINARY}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "readelf could not read ${BINARY}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
foreach(entry IN LISTS needed)
  if(entry MATCHES "${REFUSE}")
    message(FATAL_ERROR "${BINARY} links a host's library: ${entry}")
  endif()
endforeach()
message(STATUS "${BINARY} needs: ${needed}")
