# What the Windows cross build finds differently: PCRE2 and GoogleTest come
# from the private prefix that scripts/build-windows.sh fills (there is no
# pkg-config there), and there is no X11 or Google Benchmark.
find_path(TORVANE_PCRE2_INCLUDE pcre2.h REQUIRED)
find_library(TORVANE_PCRE2_LIBRARY NAMES pcre2-8 REQUIRED)
add_library(PkgConfig::PCRE2 STATIC IMPORTED)
set_target_properties(PkgConfig::PCRE2 PROPERTIES
  IMPORTED_LOCATION ${TORVANE_PCRE2_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${TORVANE_PCRE2_INCLUDE}
  INTERFACE_COMPILE_DEFINITIONS PCRE2_STATIC)

set(TORVANE_BENCHMARKS OFF CACHE BOOL "" FORCE)

# The programs' resources (cmake/windows_resources.cmake) are compiled with
# windres. A release build is optimised as the tested build is (-O2, where
# -O3 only adds GCC 12's false -Wrestrict warnings in std::string) and
# stripped.
enable_language(RC)
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
string(APPEND CMAKE_EXE_LINKER_FLAGS_RELEASE " -s")

# torvane_wine_test(TEST [SKIPPED...]) runs a registered test under Wine in
# the build folder's own prefix (scripts/test-windows.sh makes it once),
# labelled "wine"; SKIPPED are GoogleTest cases left out there because they
# check what only an X server gives (a second screen or connection, a
# font name that fails to load, X's own glyphs or wide-line pixels).
set(TORVANE_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix CACHE PATH
    "The Wine prefix the Windows tests run in")
function(torvane_wine_test name)
  set(env WINEPREFIX=${TORVANE_WINEPREFIX} WINEDEBUG=-all)
  if(ARGC GREATER 1)
    list(SUBLIST ARGV 1 -1 skipped)
    list(JOIN skipped ":" filter)
    list(APPEND env GTEST_FILTER=-${filter})
  endif()
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${env})
  set_property(TEST ${name} APPEND PROPERTY LABELS wine)
endfunction()

# Where the target windows_packages (cmake/windows_package.cmake) puts the
# zip and the installer, and where the tests look for them.
set(TORVANE_PACKAGE_DIR ${PROJECT_BINARY_DIR}/packages CACHE PATH
    "Where the Windows packages are made")
