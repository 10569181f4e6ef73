# The window front end (SDL2): `zyrapp --window`. Optional: without SDL2's
# development files the program builds without it, and --window says so.
find_package(SDL2 QUIET CONFIG)
if(NOT SDL2_FOUND)
  message(STATUS "SDL2 not found: building without the window front end")
  return()
endif()
message(STATUS "SDL2 ${SDL2_VERSION}: building the window front end")
file(GLOB ZYR_WINDOW_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(FILTER ZYR_WINDOW_SOURCES EXCLUDE REGEX ".*_bench\\.cpp$")
add_library(zyrwindow STATIC ${ZYR_WINDOW_SOURCES})
target_link_libraries(zyrwindow PUBLIC zyrcore SDL2::SDL2)
target_link_libraries(zyrapp PRIVATE zyrwindow)
target_compile_definitions(zyrapp PRIVATE ZYR_WITH_WINDOW=1)

# Its tests: one binary of their own, so that the others never need SDL.
if(ZYR_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB ZYR_WINDOW_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/window/*.cpp)
  add_executable(zyrwindowtests ${ZYR_WINDOW_TESTS})
  target_link_libraries(zyrwindowtests PRIVATE zyrwindow GTest::gtest GTest::gtest_main)
  target_include_directories(zyrwindowtests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(zyrwindowtests PRIVATE
    ZYR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZYRAPP_BINARY="$<TARGET_FILE:zyrapp>")
  add_dependencies(zyrwindowtests zyrapp)
  # The tests of the real X11 window close it as a window manager does.
  find_package(X11 REQUIRED)
  target_link_libraries(zyrwindowtests PRIVATE X11::X11)
  gtest_discover_tests(zyrwindowtests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
endif()

# Its benchmark: the CPU time of a frame in both modes, and the start.
if(ZYR_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(zyrwindowbench ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp)
  target_link_libraries(zyrwindowbench PRIVATE zyrwindow benchmark::benchmark
    benchmark::benchmark_main)
endif()
