# torvane_python_tests(AREA DIR [WRAPPER COMMAND...] [ENVIRONMENT VAR=VALUE...])
#
# Registers every DIR/test_*.py as one CTest test named AREA_<module>, so
# that the modules of an area run side by side under ctest -j and a new
# test_*.py runs without any change here (the folder is globbed again at
# every build). Each module runs through unittest discovery in an isolated
# interpreter (-I -B) with DIR as its import root, so it finds the area's
# shared support module and nothing from the working directory.
# WRAPPER goes in front of the interpreter (a private X server, say);
# ENVIRONMENT is set for every test of the area. Every test keeps the
# programs' state (backups, history) in the build tree, never in the home
# directory: XDG_STATE_HOME is set to test-state there. In a sanitizer
# build, whose programs run several times slower, TORVANE_TEST_SLACK widens
# the few bounds on how soon a window answers (fixture.within).
if(TORVANE_SANITIZE)
  set(TORVANE_TEST_SLACK 4)
else()
  set(TORVANE_TEST_SLACK 1)
endif()

function(torvane_python_tests area dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "WRAPPER;ENVIRONMENT")
  file(GLOB scripts CONFIGURE_DEPENDS ${dir}/test_*.py)
  foreach(script ${scripts})
    get_filename_component(module ${script} NAME_WE)
    add_test(NAME ${area}_${module}
             COMMAND ${arg_WRAPPER} ${Python3_EXECUTABLE} -I -B
                     -m unittest discover -v -s ${dir} -p ${module}.py)
    set_tests_properties(${area}_${module} PROPERTIES ENVIRONMENT
        "XDG_STATE_HOME=${PROJECT_BINARY_DIR}/test-state;\
TORVANE_TEST_SLACK=${TORVANE_TEST_SLACK};${arg_ENVIRONMENT}")
  endforeach()
endfunction()
