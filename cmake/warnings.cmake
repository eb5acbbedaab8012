# bbspack_warnings(target): the project's warning set, errors under BBSPACK_WERROR.
function(bbspack_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast
    -Woverloaded-virtual -Wimplicit-fallthrough)
  if(BBSPACK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# bbspack_test(name sources... LIBS libs...): one GoogleTest executable run by CTest.
function(bbspack_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} bbspack_testing GTest::gtest GTest::gtest_main GTest::gmock)
  bbspack_warnings(${name})
  # Parameterised cases are listed by their index or generated name, not by
  # their printed bytes (which made names hundreds of characters long).
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 120)
endfunction()

# bbspack_benchmark(name sources... LIBS libs...): a Google Benchmark executable.
# Built with the tests into build/bench/, run by hand and never timed by CTest.
function(bbspack_benchmark name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${T_LIBS} bbspack_testing benchmark::benchmark benchmark::benchmark_main)
  bbspack_warnings(${name})
endfunction()
