# Fuzz targets for what strangers hand the board: compressed data, archives and
# index lines. They are built with clang's libFuzzer (with address and
# undefined-behaviour checks) whatever compiler builds the rest, and each runs
# briefly from a fixed seed as a test. Without a working clang they are skipped.
find_program(DCK_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
if(DCK_CLANGXX AND NOT DEFINED CACHE{DCK_FUZZER_WORKS})
  set(probe ${CMAKE_BINARY_DIR}/dck_fuzz_probe.cpp)
  file(WRITE ${probe} "#include <cstddef>\n#include <cstdint>\n"
       "extern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
  execute_process(COMMAND ${DCK_CLANGXX} -std=c++20 -fsanitize=fuzzer,address,undefined ${probe}
                          -o ${CMAKE_BINARY_DIR}/dck_fuzz_probe
                  RESULT_VARIABLE probeResult OUTPUT_QUIET ERROR_QUIET)
  if(probeResult EQUAL 0)
    set(DCK_FUZZER_WORKS ON CACHE INTERNAL "clang++ builds libFuzzer targets")
  else()
    set(DCK_FUZZER_WORKS OFF CACHE INTERNAL "clang++ builds libFuzzer targets")
  endif()
endif()

set(DCK_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
file(GLOB DCK_FUZZ_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/dck/*.h ${PROJECT_SOURCE_DIR}/dck/lzss/*.h
     ${PROJECT_SOURCE_DIR}/dck/testing/*.h ${PROJECT_SOURCE_DIR}/common/*.h)

# dck_fuzz_target(name "options" sources...): builds fuzz/name; its test runs
# it from seed 1 with the libFuzzer options given (a fixed -runs count).
function(dck_fuzz_target name options)
  if(NOT DCK_FUZZER_WORKS)
    add_test(NAME fuzz_${name} COMMAND sh -c "echo 'no clang++ with libFuzzer: fuzz test skipped'; exit 77")
    set_tests_properties(fuzz_${name} PROPERTIES SKIP_RETURN_CODE 77)
    return()
  endif()
  set(sources ${ARGN})
  list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/)
  set(binary ${DCK_FUZZ_DIR}/${name})
  add_custom_command(OUTPUT ${binary}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DCK_FUZZ_DIR}
    COMMAND ${DCK_CLANGXX} -std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
            -fno-sanitize-recover=undefined -I${PROJECT_SOURCE_DIR} ${sources} -o ${binary}
    DEPENDS ${sources} ${DCK_FUZZ_HEADERS}
    COMMENT "Building fuzz target ${name} with ${DCK_CLANGXX}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${binary})
  separate_arguments(options)
  add_test(NAME fuzz_${name} COMMAND ${binary} -seed=1 ${options})
  set_tests_properties(fuzz_${name} PROPERTIES TIMEOUT 120)
endfunction()

# Long inputs from the start, so decoded output crosses the 8192-byte blocks.
dck_fuzz_target(lzss_decode_fuzz "-runs=2500 -max_len=2000 -len_control=0"
  dck/fuzz/lzss_decode_fuzz.cpp ${DCK_LZSS_SOURCES} dck/testing/lzss_reference.cpp)
dck_fuzz_target(archive_reader_fuzz "-runs=150000 -max_len=20000"
  dck/fuzz/archive_reader_fuzz.cpp dck/archive.cpp ${DCK_LZSS_SOURCES} common/shortstring.cpp)
dck_fuzz_target(page_index_fuzz "-runs=80000 -max_len=4000"
  dck/fuzz/page_index_fuzz.cpp dck/page_index.cpp dck/archive.cpp common/shortstring.cpp common/dostext.cpp
  common/dosnumber.cpp)
