# The window front end (SDL2): `zyrapp --window`. Optional: without SDL2's
# development files the program builds without it, and --window says so.
find_package(SDL2 QUIET CONFIG)
find_package(X11 QUIET)
if(NOT SDL2_FOUND OR NOT X11_FOUND)
  zyr_left_out("the window front end" libsdl2-dev)
  return()
endif()
message(STATUS "SDL2 ${SDL2_VERSION}: building the window front end")
set(ZYR_WINDOW_DIR ${CMAKE_CURRENT_LIST_DIR})
zyr_layer(zyr_window window
  FILES ${ZYR_WINDOW_DIR}/*.cpp ${ZYR_WINDOW_DIR}/*.h
  EXCLUDE "/window_module\\.cpp$"
  USES machine image common)
# X11's own library, so that an X server going away ends the run as a
# hang-up instead of the whole process at once.
find_package(X11 REQUIRED)
target_link_libraries(zyr_window PUBLIC zyr_image zyr_common zyr_machine
  PRIVATE SDL2::SDL2 X11::X11)

# The program itself links none of it: the window is a module (window.so)
# that main loads with dlopen when it opens a window, so that a run in a
# terminal, a door caller, a key script and --view never map SDL and the
# forty-odd libraries behind it. It holds its own copies of the layers it
# uses and exports its entry point alone. In the build tree it lies in
# lib/zyrapp/ beside the program; installed, in the library folder's
# zyrapp/, found from the program's own place.
foreach(layer zyr_window zyr_image zyr_common zyr_machine)
  # Position-independent for the module; calls inside a layer stay direct.
  set_target_properties(${layer} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${layer} PRIVATE -fno-semantic-interposition)
endforeach()
add_library(zyr_window_module MODULE ${ZYR_WINDOW_DIR}/window_module.cpp)
target_link_libraries(zyr_window_module PRIVATE zyr_window)
set(zyr_window_exports ${CMAKE_BINARY_DIR}/window_module.map)
file(WRITE ${zyr_window_exports} "{ global: zyr_open_window; local: *; };\n")
target_link_options(zyr_window_module PRIVATE -Wl,--version-script=${zyr_window_exports})
if(ZYR_STATIC_RUNTIME)
  # Its own copy of the runtime, as the program has, hidden inside it.
  target_link_options(zyr_window_module PRIVATE -static-libstdc++)
endif()
if(NOT ZYR_SANITIZE)
  # (The sanitizers' runtime is the program's, so their build leaves it.)
  target_link_options(zyr_window_module PRIVATE -Wl,--no-undefined)
endif()
set_target_properties(zyr_window_module PROPERTIES
  OUTPUT_NAME window PREFIX ""
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/zyrapp)
zyr_check_layer(zyr_window_module window USES machine common window)
file(RELATIVE_PATH zyr_window_installed ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_LIBDIR}/zyrapp/window.so)
install(TARGETS zyr_window_module LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zyrapp)
add_dependencies(zyrapp zyr_window_module)
# main includes the entry point's header alone (window_start.h).
zyr_expose(zyrapp PRIVATE ${ZYR_WINDOW_DIR}/window_start.h)
target_compile_definitions(zyrapp PRIVATE ZYR_WITH_WINDOW=1
  ZYR_WINDOW_MODULE_INSTALLED="${zyr_window_installed}"
  ZYR_WINDOW_MODULE_BUILT="lib/zyrapp/window.so")

# Its tests and benchmark, made once the whole build file is read (the
# helpers for tests come after the front ends).
function(zyr_window_checks)
  if(ZYR_TESTS)
    # The tests of the real X11 window close it as a window manager does.
    find_package(X11 REQUIRED)
    zyr_tests(zyr_window_tests window_tests FILES ${CMAKE_SOURCE_DIR}/tests/window/*.cpp
      LINK zyr_window zyr_options zyr_script zyr_program zyr_image zyr_machine SDL2::SDL2
        X11::X11)
    zyr_check_layer(zyr_window_tests window_tests
      USES machine program image common script window support app)
    add_dependencies(zyr_window_tests zyrapp)
    target_compile_definitions(zyr_window_tests PRIVATE ZYR_WINDOW_ICONS=${ZYR_WINDOW_ICONS})
  endif()
  # The CPU time of a frame in both modes, and the start.
  if(ZYR_BENCH)
    find_package(benchmark REQUIRED)
    # Apart from bench/'s own binary, which links no SDL.
    add_executable(zyr_window_bench ${CMAKE_SOURCE_DIR}/bench/window/window_bench.cpp)
    target_link_libraries(zyr_window_bench PRIVATE zyr_window zyr_program zyr_machine SDL2::SDL2
      benchmark::benchmark benchmark::benchmark_main)
  endif()
endfunction()
cmake_language(DEFER CALL zyr_window_checks)

# The desktop entry, and its icon drawn from the logo at the hicolor sizes
# (PNG files, so only where libpng is there).
if(TARGET zyr_png)
  add_executable(zyr_make_icon ${ZYR_WINDOW_DIR}/icon/make_icon.cpp)
  target_link_libraries(zyr_make_icon PRIVATE zyr_program zyr_image zyr_png zyr_machine)
  set(ZYR_ICONS ${CMAKE_BINARY_DIR}/icons)
  add_custom_command(OUTPUT ${ZYR_ICONS}/256x256/apps/zyrapp.png
    COMMAND zyr_make_icon ${ZYR_ICONS} DEPENDS zyr_make_icon
    COMMENT "Drawing the desktop icon from the logo" VERBATIM)
  add_custom_target(zyr_icons ALL DEPENDS ${ZYR_ICONS}/256x256/apps/zyrapp.png)
  install(DIRECTORY ${ZYR_ICONS}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  set(ZYR_WINDOW_ICONS 1)
else()
  zyr_left_out("the window's desktop icon" libpng-dev)
  set(ZYR_WINDOW_ICONS 0)
endif()
install(FILES ${ZYR_WINDOW_DIR}/zyrapp.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
