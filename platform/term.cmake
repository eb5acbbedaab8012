# platform_term: the local screen, keyboard and bell on the controlling terminal (ncurses).
pkg_check_modules(NCURSESW REQUIRED IMPORTED_TARGET ncursesw)
add_library(platform_term STATIC
  ${CMAKE_CURRENT_LIST_DIR}/host/terminal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/terminal_keys.cpp)
target_include_directories(platform_term PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(platform_term PUBLIC platform_core PRIVATE PkgConfig::NCURSESW)
bbspack_warnings(platform_term)

if(BBSPACK_TESTS)
  bbspack_test(platform_term_tests
    ${CMAKE_CURRENT_LIST_DIR}/host/tests/terminal_keys_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host/tests/terminal_session_test.cpp
    LIBS platform_term util)
endif()
