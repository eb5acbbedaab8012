# platform_link: the caller's connection (FOSSIL functions over Linux links).
add_library(platform_link STATIC
  ${CMAKE_CURRENT_LIST_DIR}/link_memory.cpp)
target_include_directories(platform_link PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(platform_link PUBLIC platform_core)
bbspack_warnings(platform_link)
