# The BBS door front end: `zyrapp --door FILE`, one caller a run.
# Optional: without libtelnet's development files the program is built
# without the door. (-DCMAKE_DISABLE_FIND_PACKAGE_LibTelnet=ON hides it.)
if(NOT CMAKE_DISABLE_FIND_PACKAGE_LibTelnet)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(LIBTELNET QUIET IMPORTED_TARGET libtelnet)
  endif()
endif()
if(NOT LIBTELNET_FOUND)
  zyr_left_out("the BBS door" libtelnet-dev)
  return()
endif()
zyr_layer(zyr_door door FILES src/hosts/door/*.cpp src/hosts/door/*.h
  USES machine program common text)
target_link_libraries(zyr_door PUBLIC zyr_text zyr_common zyr_program zyr_machine
  PRIVATE PkgConfig::LIBTELNET)
target_link_libraries(zyrapp PRIVATE zyr_door)
target_compile_definitions(zyrapp PRIVATE ZYR_WITH_DOOR=1)

# The door's tests are made once the test helpers are defined, after this
# file is read.
function(zyr_door_tests)
  if(ZYR_TESTS)
    zyr_tests(zyr_door_tests door FILES tests/door/*.cpp LINK zyr_door PkgConfig::LIBTELNET)
    zyr_check_layer(zyr_door_tests door_tests USES machine program common text door support)
    add_dependencies(zyr_door_tests zyrapp)
  endif()
endfunction()
cmake_language(DEFER CALL zyr_door_tests)

# The benchmarks (bench/door_bench.cpp) need the door's library.
function(zyr_door_bench)
  if(TARGET zyrbench)
    target_link_libraries(zyrbench PRIVATE zyr_door)
  endif()
endfunction()
cmake_language(DEFER CALL zyr_door_bench)

# The fuzz target of the door's input path.
function(zyr_door_fuzz)
  if(TARGET door_input_fuzz)
    target_link_libraries(door_input_fuzz PRIVATE zyr_door)
  endif()
endfunction()
cmake_language(DEFER CALL zyr_door_fuzz)

# The sysop's kit: the guide, and the units, users and spool where systemd
# finds them for the prefix installed to (under /usr/local:
# /usr/local/lib/systemd/system and so on). The service names the binary
# at that prefix, so it is made when installing, once the prefix is known.
install(FILES docs/door.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(CODE "
  set(ZYR_DOOR_BINARY \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zyrapp\")
  configure_file(\"${CMAKE_SOURCE_DIR}/docs/door/zyrapp-door@.service.in\"
    \"${CMAKE_BINARY_DIR}/door/zyrapp-door@.service\" @ONLY)
")
install(FILES docs/door/zyrapp-door.socket ${CMAKE_BINARY_DIR}/door/zyrapp-door@.service
  DESTINATION lib/systemd/system)
install(FILES docs/door/sysusers.conf DESTINATION lib/sysusers.d RENAME zyrapp.conf)
install(FILES docs/door/tmpfiles.conf DESTINATION lib/tmpfiles.d RENAME zyrapp.conf)
