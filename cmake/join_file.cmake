# Script mode: writes OUTPUT, the Python script INPUT with the module MODULE
# put in place of its line "from NAME import ..." (NAME being MODULE's file
# name without .py), so that the script needs no module beside it.
file(READ "${INPUT}" script)
file(READ "${MODULE}" module)
get_filename_component(name "${MODULE}" NAME_WE)
string(REGEX MATCH "\nfrom ${name} import [^\n]*\n" line "${script}")
if(NOT line)
  message(FATAL_ERROR "${INPUT} has no line \"from ${name} import ...\"")
endif()
string(REPLACE "${line}" "\n${module}" joined "${script}")
file(WRITE "${OUTPUT}" "${joined}")
