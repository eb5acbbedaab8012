# BBSPACK_SANITIZE: every target built with AddressSanitizer (leaks included)
# and UndefinedBehaviorSanitizer. The first report ends the program with exit
# code 86, a code none of the programs uses, so no report can pass for an
# expected failure; the options travel inside each executable
# (sanitizer_options.cpp), so a program started by a test or by hand behaves
# the same. ASAN_OPTIONS / UBSAN_OPTIONS given at run time still override them.
option(BBSPACK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(BBSPACK_SANITIZE)
  set(BBSPACK_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${BBSPACK_SANITIZER_FLAGS})
  # The standard library's own bounds checks (operator[], front(), back()) too.
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(${BBSPACK_SANITIZER_FLAGS})
  add_library(bbspack_sanitizer_options OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer_options.cpp)
endif()

# bbspack_sanitize_executables(): gives every executable defined so far the
# built-in sanitizer options. Called once, after all directories are added.
function(bbspack_sanitize_executables)
  if(NOT BBSPACK_SANITIZE)
    return()
  endif()
  set(pending ${PROJECT_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_link_libraries(${target} PRIVATE bbspack_sanitizer_options)
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
  endwhile()
endfunction()
