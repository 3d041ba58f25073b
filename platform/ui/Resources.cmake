# ondine_embed_binary(<target> <symbol> <file>): compiles a file (a PNG bitmap, icon or cursor)
# into <target> as
#   extern const unsigned char <symbol>[];  extern const std::size_t <symbol>_size;
# in namespace resources, regenerated whenever the file changes. Resource tables point at these
# arrays, so no resource file is looked for at run time.
set(ONDINE_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedBinary.cmake CACHE INTERNAL "")

function(ondine_embed_binary target symbol file)
  get_filename_component(input ${file} ABSOLUTE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol} -P ${ONDINE_EMBED_SCRIPT}
    DEPENDS ${input} ${ONDINE_EMBED_SCRIPT}
    COMMENT "Embedding ${file} as ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
