# platform_core: files, directories, environment, clock, random source, process end,
# waiting for input, the text screen cell buffer and the BIOS keyboard buffer.
add_library(platform_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/random.cpp
  ${CMAKE_CURRENT_LIST_DIR}/files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_streams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wait.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textscreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard.cpp)
target_include_directories(platform_core PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(platform_core PUBLIC common)
bbspack_warnings(platform_core)

if(BBSPACK_TESTS)
  bbspack_test(platform_core_tests
    ${CMAKE_CURRENT_LIST_DIR}/tests/files_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/clock_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/process_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/textscreen_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/keyboard_test.cpp
    LIBS platform_core)
endif()
