# torvane_embed(OUT_VAR INPUT SYMBOL)
#
# Generates a C++ source that carries the bytes of INPUT exactly, as
#   extern const char SYMBOL[];        // INPUT's bytes, then one NUL
#   extern const std::size_t SYMBOL_size;  // INPUT's length without the NUL
# and appends its path to OUT_VAR. The source is rebuilt when INPUT changes.
function(torvane_embed out_var input symbol)
  get_filename_component(input_abs "${input}" ABSOLUTE)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input_abs} -DOUTPUT=${output}
            -DSYMBOL=${symbol} -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS "${input_abs}" ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    COMMENT "Embedding ${input}"
    VERBATIM)
  set(${out_var} ${${out_var}} "${output}" PARENT_SCOPE)
endfunction()
