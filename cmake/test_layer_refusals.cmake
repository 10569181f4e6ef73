# The layers' boundary, both ways it is kept: the check refuses an upward
# include however it is spelt, and the compiler, given a layer's include
# folder alone, cannot find a header of a layer above it.
#   cmake -DROOT=dir -DCXX=compiler -DINCLUDE=build/include -DWORK=scratch -P test_layer_refusals.cmake
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
set(tree "${WORK}/tree")
file(WRITE "${tree}/src/hosts/text/profile.h" "#pragma once\n")
file(WRITE "${tree}/src/machine/host.h" "#pragma once\n")
file(WRITE "${tree}/src/machine/own.h" "#pragma once\n")
file(WRITE "${tree}/src/machine/fine.cpp"
  "#include \"machine/host.h\"\n#include <machine/host.h>\n#include \"own.h\"\n"
  "#include \"./own.h\"\n#include \"../machine/host.h\"\n#include <vector>\n")

function(check name expect_failure)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DLAYER=machine -DALLOWED= "-DFILES=${tree}/src/machine/${name}"
      -DROOT=${tree} -DSTAMP=${WORK}/${name}.stamp -P ${ROOT}/cmake/check_layers.cmake
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_failure AND result EQUAL 0)
    message(FATAL_ERROR "the check let ${name} through")
  elseif(NOT expect_failure AND NOT result EQUAL 0)
    message(FATAL_ERROR "the check refused ${name}:\n${err}")
  elseif(expect_failure AND NOT err MATCHES "is in layer 'text', which 'machine' may not use")
    message(FATAL_ERROR "the check refused ${name} for another reason:\n${err}")
  endif()
endfunction()

check(fine.cpp FALSE)
set(spellings "\"hosts/text/profile.h\"" "<hosts/text/profile.h>" "\"../hosts/text/profile.h\""
  "\"./../hosts/text/profile.h\"")
set(n 0)
foreach(spelling IN LISTS spellings)
  math(EXPR n "${n} + 1")
  file(WRITE "${tree}/src/machine/up${n}.cpp" "#include ${spelling}\n")
  check(up${n}.cpp TRUE)
endforeach()

# The compiler: the machine layer's include folder holds the machine's
# headers and nothing of the text layer's.
file(WRITE "${WORK}/sees.cpp" "#include <machine/host.h>\n#include \"machine/host.h\"\n")
file(WRITE "${WORK}/upward.cpp" "#include <hosts/text/profile.h>\n")
file(WRITE "${WORK}/upward_quoted.cpp" "#include \"hosts/text/profile.h\"\n")
foreach(source sees upward upward_quoted)
  execute_process(
    COMMAND ${CXX} -std=c++20 -fsyntax-only -I${INCLUDE}/zyr_machine ${WORK}/${source}.cpp
    RESULT_VARIABLE result ERROR_VARIABLE err)
  if(source STREQUAL "sees")
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "the machine layer's own headers were not found:\n${err}")
    endif()
  elseif(result EQUAL 0 OR NOT err MATCHES "hosts/text/profile\\.h")
    message(FATAL_ERROR "the compiler found the text layer's header from the machine's folder:\n${err}")
  endif()
endforeach()
message(STATUS "refused: ${spellings}")
