# platform_link: the caller's connection (FOSSIL functions over Linux links).
add_library(platform_link STATIC
  ${CMAKE_CURRENT_LIST_DIR}/host/link_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/link_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/link_fd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/link_open.cpp)
target_include_directories(platform_link PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(platform_link PUBLIC platform_core)
bbspack_warnings(platform_link)

if(BBSPACK_TESTS)
  bbspack_test(platform_link_tests
    ${CMAKE_CURRENT_LIST_DIR}/host/tests/link_description_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host/tests/link_codec_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host/tests/link_socket_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host/tests/link_terminal_test.cpp
    LIBS platform_link util)
  bbspack_benchmark(link_output_bench
    ${CMAKE_CURRENT_LIST_DIR}/host/bench/link_output_bench.cpp
    LIBS platform_link)
endif()
