# The browser page: the core compiled to WebAssembly with Emscripten, drawn
# on a canvas. Configured only in a cross build (the `web` preset); the
# native build has nothing to do here.
if(NOT EMSCRIPTEN)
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
file(GLOB ZYR_WEB_HOST CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)

set(web_dir ${CMAKE_BINARY_DIR}/web)
add_executable(zyrweb ${ZYR_WEB_CORE} ${ZYR_FONT_SOURCE} ${ZYR_WEB_HOST})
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
