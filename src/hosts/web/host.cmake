# The browser page: the core compiled to WebAssembly with Emscripten, drawn
# on a canvas, in a cross build (the `web` preset). The native build tests
# the host's logic against a page of the tests' own (tests/web/fake_page).
set(ZYR_WEB_HOST_LOGIC ${CMAKE_CURRENT_LIST_DIR}/web_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/web_input.cpp ${CMAKE_CURRENT_LIST_DIR}/web_screen.cpp)
if(NOT EMSCRIPTEN)
  if(ZYR_TESTS)
    enable_testing()
    find_package(GTest REQUIRED)
    include(GoogleTest)
    file(GLOB web_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/web/*.cpp)
    add_executable(zyr_web_tests ${web_tests} ${ZYR_WEB_HOST_LOGIC})
    target_include_directories(zyr_web_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(zyr_web_tests PRIVATE zyrcore GTest::gtest GTest::gtest_main)
    gtest_discover_tests(zyr_web_tests DISCOVERY_TIMEOUT 60)
  endif()
  return()
endif()

# The core's own sources, and the pictures of its screens; nothing of the
# native hosts (terminal, PNG, zlib) and no command line.
file(GLOB ZYR_WEB_CORE CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/machine/*.cpp ${CMAKE_SOURCE_DIR}/src/tagtext/*.cpp
  ${CMAKE_SOURCE_DIR}/src/ansi/*.cpp ${CMAKE_SOURCE_DIR}/src/questionnaire/*.cpp
  ${CMAKE_SOURCE_DIR}/src/intro/*.cpp ${CMAKE_SOURCE_DIR}/src/flow/*.cpp
  ${CMAKE_SOURCE_DIR}/src/render/image.cpp)
list(FILTER ZYR_WEB_CORE EXCLUDE REGEX "/src/flow/(main|options)\\.cpp$|/src/ansi/viewer\\.cpp$")

set(web_dir ${CMAKE_BINARY_DIR}/web)
add_executable(zyrweb ${ZYR_WEB_CORE} ${ZYR_FONT_SOURCE} ${ZYR_WEB_HOST_LOGIC}
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_include_directories(zyrweb PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(zyrweb PRIVATE ZYR_VERSION="${PROJECT_VERSION}")
# The run's exceptions (the end of a run, the error report) cross the
# waits for keys and frames, which Asyncify unwinds and rewinds.
target_compile_options(zyrweb PRIVATE -fexceptions -Oz)
set(web_library ${CMAKE_CURRENT_LIST_DIR}/page_library.js)
set(web_pre ${CMAKE_CURRENT_LIST_DIR}/page.js)
target_link_options(zyrweb PRIVATE
  -fexceptions -Oz
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=['zyr_page_wait_frame','zyr_page_wait_input','zyr_page_wait_restart']"
  -sENVIRONMENT=web
  -sINITIAL_MEMORY=16MB
  -sEXIT_RUNTIME=0
  -sFILESYSTEM=1
  -sEXPORTED_RUNTIME_METHODS=[]
  --js-library ${web_library}
  --pre-js ${web_pre})
set_target_properties(zyrweb PROPERTIES
  OUTPUT_NAME zyrapp
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${web_dir}
  LINK_DEPENDS "${web_library};${web_pre}")
# The page itself, beside the script and the module it loads.
add_custom_command(
  OUTPUT ${web_dir}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/index.html ${web_dir}/index.html
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/index.html
  VERBATIM)
add_custom_target(zyrweb_page ALL DEPENDS ${web_dir}/index.html)
