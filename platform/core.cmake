# platform_core: files, directories, environment, clock, random source, process end,
# waiting for input, the text screen cell buffer and the BIOS keyboard buffer.
add_library(platform_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/host/clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/random.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/file_streams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/signals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/wait.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pc/textscreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pc/keyboard.cpp)
target_include_directories(platform_core PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(platform_core PUBLIC common)
bbspack_warnings(platform_core)

if(BBSPACK_TESTS)
  bbspack_test(platform_core_tests
    ${CMAKE_CURRENT_LIST_DIR}/host/tests/files_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host/tests/clock_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host/tests/process_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pc/tests/textscreen_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pc/tests/keyboard_test.cpp
    LIBS platform_core)
endif()
