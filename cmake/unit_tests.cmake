# torvane_unit_tests(PREFIX LIBRARY) makes every *_test.cpp beside the calling
# CMakeLists.txt a GoogleTest program of its own, PREFIX_NAME, linked with
# LIBRARY. On Windows the tests run under Wine: a test that includes a POSIX
# header (it needs file modes, links, descriptors or a shell) stays out, so
# does any test named in the list TORVANE_POSIX_ONLY_TESTS, and cases named
# in wine_skip_NAME (set by the caller) are skipped there.
function(torvane_unit_tests prefix library)
  if(NOT TORVANE_TESTS)
    return()
  endif()
  include(GoogleTest)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(test_source ${tests})
    get_filename_component(test_name ${test_source} NAME_WE)
    if(WIN32)
      file(STRINGS ${test_source} posix_headers
           REGEX "^#include <(unistd|fcntl|dirent|sys/[a-z]+)\\.h>")
      if(posix_headers OR test_name IN_LIST TORVANE_POSIX_ONLY_TESTS)
        continue()
      endif()
    endif()
    set(target ${prefix}_${test_name})
    add_executable(${target} ${test_source})
    target_link_libraries(${target} PRIVATE ${library} GTest::gtest_main)
    if(WIN32)
      add_test(NAME ${target} COMMAND ${target})
      torvane_wine_test(${target} ${wine_skip_${test_name}})
    else()
      # The programs' state goes to the build tree, as in the Python tests.
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES
          ENVIRONMENT "XDG_STATE_HOME=${PROJECT_BINARY_DIR}/test-state")
    endif()
  endforeach()
endfunction()
