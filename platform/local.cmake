# platform_local: Unix-domain sockets at a path (nodes of one install meeting
# on one machine; nothing listens on the network).
add_library(platform_local STATIC ${CMAKE_CURRENT_LIST_DIR}/host/local_socket.cpp)
target_include_directories(platform_local PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(platform_local PUBLIC platform_link platform_core)
bbspack_warnings(platform_local)

if(BBSPACK_TESTS)
  bbspack_test(platform_local_tests ${CMAKE_CURRENT_LIST_DIR}/host/tests/local_socket_test.cpp LIBS platform_local)
endif()
