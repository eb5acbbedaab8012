# platform_music: the AdLib music kit over AdPlug (HSC player, Nuked OPL) and
# SDL audio, with the register layer that keeps the channel levels.
pkg_check_modules(MUSIC_ADPLUG REQUIRED IMPORTED_TARGET adplug)
pkg_check_modules(MUSIC_SDL2 REQUIRED IMPORTED_TARGET sdl2)
# alsa-lib, only to keep its probe messages off the terminal.
pkg_check_modules(MUSIC_ALSA REQUIRED IMPORTED_TARGET alsa)

add_library(platform_music STATIC
  ${CMAKE_CURRENT_LIST_DIR}/music.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/opl_levels.cpp)
target_include_directories(platform_music PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(platform_music PUBLIC platform_core PkgConfig::MUSIC_ADPLUG PRIVATE PkgConfig::MUSIC_SDL2 PkgConfig::MUSIC_ALSA)
bbspack_warnings(platform_music)

if(BBSPACK_TESTS)
  bbspack_test(platform_music_tests
    ${CMAKE_CURRENT_LIST_DIR}/tests/music_levels_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/music_song_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/music_kit_test.cpp
    LIBS platform_music infoview_song)
  # The module file tools/hscsong writes beside the embedded copy.
  target_compile_definitions(platform_music_tests PRIVATE
    INFOVIEW_SONG_HSC="${CMAKE_BINARY_DIR}/infoview/data/song/song.hsc")
endif()

if(BBSPACK_TESTS)
  bbspack_benchmark(music_render_benchmark
    ${CMAKE_CURRENT_LIST_DIR}/tests/music_render_benchmark.cpp
    LIBS platform_music infoview_song)
endif()
