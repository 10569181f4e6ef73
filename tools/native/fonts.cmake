# The PC's ROM fonts (Debian's fonts-pc) become bitmap tables at build time,
# made by zyrfontgen, which runs on the build machine. Sets ZYR_FONT_SOURCE,
# the generated font_data.cpp, for the targets that draw text.
#
# A native build builds zyrfontgen as one of its targets. A cross build (the
# browser page) builds it with the build machine's compiler in a sub-build of
# its own (build/<preset>/native-tools), or takes the tables that another
# build made: -DZYR_FONT_DATA=build/dev/generated/font_data.cpp.
set(ZYR_FONT_DATA "" CACHE FILEPATH
  "font_data.cpp made by zyrfontgen in another build (empty: made in this one)")
set(ZYR_FONT_DIR "/usr/share/fonts/pc" CACHE PATH
  "Folder with Px_IBM_CGA.ttf, Px_IBM_VGA8.ttf, Px_IBM_VGA9.ttf")

if(ZYR_FONT_DATA)
  if(NOT EXISTS ${ZYR_FONT_DATA})
    message(FATAL_ERROR "ZYR_FONT_DATA names ${ZYR_FONT_DATA}, which does not exist: "
      "build a native preset first (cmake --preset dev && cmake --build --preset dev) "
      "or leave ZYR_FONT_DATA empty")
  endif()
  set(ZYR_FONT_SOURCE ${ZYR_FONT_DATA})
  return()
endif()

set(ZYR_FONTS ${ZYR_FONT_DIR}/Px_IBM_CGA.ttf ${ZYR_FONT_DIR}/Px_IBM_VGA8.ttf
  ${ZYR_FONT_DIR}/Px_IBM_VGA9.ttf)
foreach(font IN LISTS ZYR_FONTS)
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "${font} is missing: install Debian's fonts-pc (tools/deps does)")
  endif()
endforeach()

if(CMAKE_CROSSCOMPILING)
  # The sub-build is configured from scratch, so nothing of this build's
  # toolchain reaches it; it is looked at on every build, which costs a
  # no-op Ninja run once it is up to date.
  include(ExternalProject)
  set(native_dir ${CMAKE_BINARY_DIR}/native-tools)
  set(fontgen ${native_dir}/zyrfontgen)
  ExternalProject_Add(zyr_native_tools
    SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
    BINARY_DIR ${native_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${native_dir} --target zyrfontgen
    BUILD_BYPRODUCTS ${fontgen}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)
  set(fontgen_depends zyr_native_tools ${fontgen})
else()
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR} native-tools)
  set(fontgen $<TARGET_FILE:zyrfontgen>)
  set(fontgen_depends zyrfontgen)
endif()

set(ZYR_FONT_SOURCE ${CMAKE_BINARY_DIR}/generated/font_data.cpp)
add_custom_command(
  OUTPUT ${ZYR_FONT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${fontgen} ${ZYR_FONT_SOURCE}
    kFont8x8 ${ZYR_FONT_DIR}/Px_IBM_CGA.ttf 8x8
    kFont8x16 ${ZYR_FONT_DIR}/Px_IBM_VGA8.ttf 8x16
    kFont9x16 ${ZYR_FONT_DIR}/Px_IBM_VGA9.ttf 9x16
  DEPENDS ${fontgen_depends} ${ZYR_FONTS}
  COMMENT "Converting the PC fonts to bitmaps"
  VERBATIM)
