# The browser page: the core's layers compiled to WebAssembly with
# Emscripten, drawn on a canvas, in a cross build (the `web` preset; the top
# CMakeLists stops after the layers the page needs). The native build tests
# the host's logic against a page of the tests' own (tests/web/fake_page).
set(web_logic ${CMAKE_CURRENT_LIST_DIR}/web_host.cpp ${CMAKE_CURRENT_LIST_DIR}/web_host.h
  ${CMAKE_CURRENT_LIST_DIR}/web_input.cpp ${CMAKE_CURRENT_LIST_DIR}/web_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page.h)
set(web_layers zyr_program zyr_image zyr_common zyr_machine)

if(NOT EMSCRIPTEN)
  if(ZYR_TESTS)
    enable_testing()
    find_package(GTest REQUIRED)
    include(GoogleTest)
    file(GLOB web_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/web/*.cpp
      ${CMAKE_SOURCE_DIR}/tests/web/*.h)
    add_executable(zyr_web_tests ${web_tests} ${web_logic})
    target_include_directories(zyr_web_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(zyr_web_tests PRIVATE ${web_layers} GTest::gtest GTest::gtest_main)
    zyr_check_layer(zyr_web_tests web USES machine program image common support)
    gtest_discover_tests(zyr_web_tests DISCOVERY_TIMEOUT 60)
  endif()
  return()
endif()

# The run's exceptions (the end of a run, the error report) cross the
# waits for keys and frames, which Asyncify unwinds and rewinds: every
# layer is built with them. -O3 rather than -Oz: the page's work for an
# intro frame or a key is 40 % less for 1.2 KiB more (bench/web_page.js).
foreach(layer IN LISTS web_layers)
  target_compile_options(${layer} PRIVATE -fexceptions -O3)
endforeach()

set(web_dir ${CMAKE_BINARY_DIR}/web)
set(web_library ${CMAKE_CURRENT_LIST_DIR}/page_library.js)
set(web_pre ${CMAKE_CURRENT_LIST_DIR}/page.js)
# Asyncify instruments every function that might be on the stack during a
# wait, and so most of the program: these never are, and the module is 17
# KiB smaller (gzipped) without their instrumenting. (A function named here
# that came to wait for a key or a frame would break the run: the page's
# tests go through every screen.)
set(web_never_waiting
  # the C library's formatting, writes and memory
  "'printf_core'"
  "'fmt_fp'"
  "'pop_arg'"
  "'vsnprintf'"
  "'__overflow'"
  "'__fwritex'"
  "'__shgetc'"
  "'__stdio_*'"
  "'fwrite'"
  "'__towrite'"
  "'operator new*'"
  "'free'"
  # the C++ run time's casts, catches and errors, containers, file system
  "'__cxxabiv1::*'"
  "'__dynamic_cast'"
  "'__cxa_*'"
  "'std::__2::system_error::*'"
  "'std::__2::error_category::*'"
  "'std::__2::__fs::*'"
  "'std::__2::__next_prime*'"
  "'std::__2::__hash_table*'"
  "'std::__2::vector*'"
  "'std::__2::deque*'"
  "'std::__2::basic_string*'"
  # the program's own: the DOS file service, the application's texts and
  # files, the ANSI renderer, the screens, the keys, the page's pictures
  "'zyr::Dos::*'"
  "'zyr::Machine::Shell*'"
  "'zyr::ApplicationText*'"
  "'zyr::WriteApplication*'"
  "'zyr::KeepApplication*'"
  "'zyr::KeptLine*'"
  "'zyr::AdviceLine*'"
  "'zyr::ApplicationFileLine*'"
  "'zyr::CurrentFolder*'"
  "'zyr::Printable*'"
  "'zyr::LeadingNumber*'"
  "'zyr::(anonymous namespace)::WriteNewFile*'"
  "'zyr::(anonymous namespace)::FailNotRegular*'"
  "'zyr::(anonymous namespace)::DecodePending*'"
  "'zyr::(anonymous namespace)::DecodeShort*'"
  "'zyr::DosKeyFor*'"
  "'zyr::UnicodeToCp437*'"
  "'zyr::(anonymous namespace)::Tables::*'"
  "'zyr::(anonymous namespace)::MakeDefaultPalette*'"
  "'zyr::ComposeText*'"
  "'zyr::ComposeGraphics*'"
  "'zyr::WebHost::Speak*'"
  "'zyr::WebHost::OfferFile*'"
  "'zyr::WebHost::TakeInput*'"
  "'zyr::Machine::PushKey*'"
  "'zyr::Machine::Machine*'"
  "'zyr::(anonymous namespace)::EndSequence*'"
  "'zyr::(anonymous namespace)::SequenceByte*'"
  "'zyr::(anonymous namespace)::PlainByte*'"
  "'zyr::(anonymous namespace)::Put*'"
  "'zyr::(anonymous namespace)::Scroll*'"
  "'zyr::(anonymous namespace)::LineOnScreen::*'"
  "'zyr::(anonymous namespace)::OnCrashRemoveFile*'"
  "'zyr::KeyCodeOf*'"
  "'zyr::Starfield::SetUp*'"
  "'zyr::ApplicationAnswers::*'"
  "'zyr::TextScreen::*'"
  "'zyr::Vga::*'"
)
list(JOIN web_never_waiting "," web_never_waiting)
add_executable(zyrweb ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${web_logic})
target_link_libraries(zyrweb PRIVATE ${web_layers})
target_compile_options(zyrweb PRIVATE -fexceptions -O3)
target_link_options(zyrweb PRIVATE
  -fexceptions -O3
  -sASYNCIFY
  # Room for the program's stack while it waits, with a margin.
  -sASYNCIFY_STACK_SIZE=65536
  "-sASYNCIFY_REMOVE=[${web_never_waiting}]"
  "-sASYNCIFY_IMPORTS=['zyr_page_wait_frame','zyr_page_wait_input','zyr_page_wait_restart']"
  -sENVIRONMENT=web
  -sINITIAL_MEMORY=16MB
  # The small allocator: the run makes few and small allocations, and the
  # module is 2 KiB smaller.
  -sMALLOC=emmalloc
  -sEXIT_RUNTIME=0
  # Only what page.js gives the runtime: it looks for nothing else.
  "-sINCOMING_MODULE_JS_API=['arguments','onAbort']"
  -sFILESYSTEM=1
  --js-library ${web_library}
  --pre-js ${web_pre})
set_target_properties(zyrweb PROPERTIES
  OUTPUT_NAME zyrapp
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${web_dir}
  LINK_DEPENDS "${web_library};${web_pre};${CMAKE_CURRENT_LIST_DIR}/minify.js")
zyr_check_layer(zyrweb web USES machine program image common)
# Debian's Emscripten runs its JavaScript optimisers with Node.js modules
# from here; the link finds them also when the build is started without
# the preset's environment.
set(ZYR_NODE_PATH "/usr/share/nodejs" CACHE PATH "NODE_PATH for Emscripten's tools")
set_property(TARGET zyrweb PROPERTY RULE_LAUNCH_LINK
  "${CMAKE_COMMAND} -E env NODE_PATH=${ZYR_NODE_PATH}")
# The script compressed and its names shortened after every link.
find_program(ZYR_NODE node REQUIRED)
add_custom_command(TARGET zyrweb POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${ZYR_NODE_PATH}
    ${ZYR_NODE} ${CMAKE_CURRENT_LIST_DIR}/minify.js ${web_dir}/zyrapp.js
  VERBATIM)

# The page itself, beside the script and the module it loads.
add_custom_command(
  OUTPUT ${web_dir}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/index.html ${web_dir}/index.html
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/index.html
  VERBATIM)
add_custom_target(zyrweb_page ALL DEPENDS ${web_dir}/index.html)
