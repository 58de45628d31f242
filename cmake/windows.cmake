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
