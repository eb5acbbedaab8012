# platform_vga: the software VGA (text and mode 13h), its frame clock, the
# keyboard port and BIOS key buffer; SDL2 window or headless frame record.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)

# platform_png: PNG files (frame dumps, the intro's shots).
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
add_library(platform_png STATIC ${CMAKE_CURRENT_LIST_DIR}/host/png.cpp)
target_include_directories(platform_png PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(platform_png PRIVATE PkgConfig::LIBPNG)
bbspack_warnings(platform_png)

add_library(platform_vga STATIC
  ${CMAKE_CURRENT_LIST_DIR}/pc/vga.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/vga_sdl.cpp)
target_include_directories(platform_vga PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(platform_vga PUBLIC platform_core platform_png PRIVATE PkgConfig::SDL2)
bbspack_warnings(platform_vga)
# The standard font the mode set loads (and the readers show): the pack's own
# 8x16 font, from its editable text (data/font.txt) by tools/font_text.cpp.
set(VGA_FONT_BIN ${CMAKE_BINARY_DIR}/generated/platform/standard_font.bin)
add_custom_command(
  OUTPUT ${VGA_FONT_BIN}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/platform
  COMMAND bbspack_font_text ${CMAKE_CURRENT_LIST_DIR}/pc/data/font.txt ${VGA_FONT_BIN}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/pc/data/font.txt bbspack_font_text
  COMMENT "Converting the standard VGA font"
  VERBATIM)
bbspack_embed(platform_vga bbspack_data::kStandardFont ${VGA_FONT_BIN})

if(BBSPACK_TESTS)
  bbspack_test(platform_vga_tests
    ${CMAKE_CURRENT_LIST_DIR}/pc/tests/vga_timing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pc/tests/vga_compose_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pc/tests/vga_keyboard_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host/tests/vga_window_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host/tests/png_test.cpp
    LIBS platform_vga PkgConfig::SDL2)
endif()
