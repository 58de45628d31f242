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

# torvane_embed_script(OUT_VAR SCRIPT SYMBOL)
#
# Embeds the Python script SCRIPT as torvane_embed does, joined first with
# the module the scripts share (python/archive_tools.py, put in place of
# the script's "from archive_tools import ..." line) so that the embedded
# script is one self-contained file. The joined form is also written to
# ${CMAKE_CURRENT_BINARY_DIR}/<SCRIPT's file name>, where the tests and
# benchmarks run it.
function(torvane_embed_script out_var script symbol)
  get_filename_component(script_abs "${script}" ABSOLUTE)
  get_filename_component(script_name "${script}" NAME)
  set(module ${PROJECT_SOURCE_DIR}/python/archive_tools.py)
  set(joined "${CMAKE_CURRENT_BINARY_DIR}/${script_name}")
  add_custom_command(
    OUTPUT "${joined}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${script_abs} -DMODULE=${module}
            -DOUTPUT=${joined} -P ${PROJECT_SOURCE_DIR}/cmake/join_file.cmake
    DEPENDS "${script_abs}" "${module}" ${PROJECT_SOURCE_DIR}/cmake/join_file.cmake
    COMMENT "Joining ${script_name} with archive_tools.py"
    VERBATIM)
  torvane_embed(embedded "${joined}" ${symbol})
  set(${out_var} ${${out_var}} ${embedded} PARENT_SCOPE)
endfunction()
