# The BBS door front end: `zyrapp --door FILE`, one caller a run.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBTELNET REQUIRED IMPORTED_TARGET libtelnet)
file(GLOB ZYR_DOOR_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(zyrdoor STATIC ${ZYR_DOOR_SOURCES})
target_link_libraries(zyrdoor PUBLIC zyrcore PRIVATE PkgConfig::LIBTELNET)
target_link_libraries(zyrapp PRIVATE zyrdoor)
target_compile_definitions(zyrapp PRIVATE ZYR_WITH_DOOR=1)

# The tests (tests/door/) and the benchmarks are made after this file is
# read; they get the door's library once the whole folder is.
function(zyr_link_door_to_checks)
  foreach(check zyrtests zyrbench)
    if(TARGET ${check})
      target_link_libraries(${check} PRIVATE zyrdoor)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL zyr_link_door_to_checks)
