# bbspack_embed(TARGET SYMBOL FILE): compiles the bytes of FILE (a data file
# made by a converter in tools/, or a source file) into TARGET as
#   extern const std::uint8_t NAME[];  extern const std::size_t NAMESize;
# SYMBOL is NAME or namespace::NAME. The one way the pack embeds data: every
# converter writes plain bytes, tools/embed_bytes.cpp writes the C++ array.
# Call it in the directory that defines TARGET (CMake attaches the generating
# rule to targets of that directory).
function(bbspack_embed target symbol file)
  string(REPLACE "::" "_" stem "${symbol}")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${stem}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/embedded
    COMMAND bbspack_embed_bytes ${file} ${out} ${symbol}
    DEPENDS ${file} bbspack_embed_bytes
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
