# The window front end (SDL2): `zyrapp --window`. Optional: without SDL2's
# development files the program builds without it, and --window says so.
find_package(SDL2 QUIET CONFIG)
if(NOT SDL2_FOUND)
  message(STATUS "SDL2 not found: building without the window front end")
  return()
endif()
message(STATUS "SDL2 ${SDL2_VERSION}: building the window front end")
set(ZYR_WINDOW_DIR ${CMAKE_CURRENT_LIST_DIR})
zyr_layer(zyr_window window
  FILES ${ZYR_WINDOW_DIR}/*.cpp ${ZYR_WINDOW_DIR}/*.h
  USES machine image common)
# X11's own library, so that an X server going away ends the run as a
# hang-up instead of the whole process at once.
find_package(X11 REQUIRED)
target_link_libraries(zyr_window PUBLIC zyr_image zyr_common zyr_machine
  PRIVATE SDL2::SDL2 X11::X11)
target_link_libraries(zyrapp PRIVATE zyr_window)
target_compile_definitions(zyrapp PRIVATE ZYR_WITH_WINDOW=1)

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

# The desktop entry, and its icon drawn from the logo at the hicolor sizes.
add_executable(zyr_make_icon ${ZYR_WINDOW_DIR}/icon/make_icon.cpp)
target_link_libraries(zyr_make_icon PRIVATE zyr_program zyr_image zyr_png zyr_machine)
set(ZYR_ICONS ${CMAKE_BINARY_DIR}/icons)
add_custom_command(OUTPUT ${ZYR_ICONS}/256x256/apps/zyrapp.png
  COMMAND zyr_make_icon ${ZYR_ICONS} DEPENDS zyr_make_icon
  COMMENT "Drawing the desktop icon from the logo" VERBATIM)
add_custom_target(zyr_icons ALL DEPENDS ${ZYR_ICONS}/256x256/apps/zyrapp.png)
install(DIRECTORY ${ZYR_ICONS}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${ZYR_WINDOW_DIR}/zyrapp.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
