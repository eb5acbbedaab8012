# platform_music: the AdLib music kit over AdPlug (HSC player, Nuked OPL) and
# SDL audio, with the register layer that keeps the channel levels.
pkg_check_modules(MUSIC_ADPLUG REQUIRED IMPORTED_TARGET adplug)
pkg_check_modules(MUSIC_SDL2 REQUIRED IMPORTED_TARGET sdl2)
# alsa-lib, only to keep its probe messages off the terminal.
pkg_check_modules(MUSIC_ALSA REQUIRED IMPORTED_TARGET alsa)

add_library(platform_music STATIC
  ${CMAKE_CURRENT_LIST_DIR}/host/music.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pc/music_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pc/opl_levels.cpp)
target_include_directories(platform_music PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(platform_music PUBLIC platform_core PkgConfig::MUSIC_ADPLUG PRIVATE PkgConfig::MUSIC_SDL2 PkgConfig::MUSIC_ALSA)
bbspack_warnings(platform_music)

# platform_music_log: the register log of the music (a recording OPL chip),
# for the song's golden log and tools/opllog.
add_library(platform_music_log STATIC ${CMAKE_CURRENT_LIST_DIR}/pc/music_opl_log.cpp)
target_link_libraries(platform_music_log PUBLIC platform_music)
bbspack_warnings(platform_music_log)

if(BBSPACK_TESTS)
  bbspack_test(platform_music_tests
    ${CMAKE_CURRENT_LIST_DIR}/pc/tests/music_levels_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pc/tests/music_song_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host/tests/music_kit_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pc/tests/music_registers_test.cpp
    LIBS platform_music_log infoview_song)
  # The module file tools/hscsong writes beside the embedded copy, and the
  # song's golden register log.
  target_compile_definitions(platform_music_tests PRIVATE
    INFOVIEW_SONG_HSC="${CMAKE_BINARY_DIR}/infoview/data/song/song.hsc"
    SONG_REGISTER_LOG="${CMAKE_CURRENT_LIST_DIR}/pc/tests/music_song_registers.log")
endif()

if(BBSPACK_TESTS)
  bbspack_benchmark(music_render_benchmark
    ${CMAKE_CURRENT_LIST_DIR}/pc/tests/music_render_benchmark.cpp
    LIBS platform_music infoview_song)
endif()
