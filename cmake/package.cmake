# The Debian package, torvane_VERSION_ARCH.deb: run `cpack -G DEB` in the
# build folder after the build (scripts/package.sh does it and checks the
# result). It holds what the install rules install, under /usr, with the
# binaries stripped, the dependencies on shared libraries (PCRE2, X11, the
# C and C++ runtimes) computed by dpkg-shlibdeps, and the Debian
# copyright file and changelog in the doc folder.
set(TORVANE_MAINTAINER
    "Torvane maintainers <maintainers@users.noreply.c-seed-614a0a68.example>")

# The changelog is compressed at build time like the manual pages.
set(changelog ${PROJECT_BINARY_DIR}/debian/changelog)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${changelog}
               @ONLY)
add_custom_command(OUTPUT ${changelog}.gz
                   COMMAND ${GZIP_PROGRAM} -9 -n -k -f ${changelog}
                   DEPENDS ${changelog}
                   COMMENT "Compressing the changelog"
                   VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${changelog}.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TORVANE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TORVANE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "find and replace text in files and inside archives")
set(CPACK_PACKAGE_DESCRIPTION
"Torvane finds and replaces text in directory trees and inside zip, tar,
gzip, bzip2, xz and morvy archives. Replacements are previewed as a diff
and written only on an explicit accept; every file is backed up first,
files changed since the preview are skipped, and undo puts the backups
back after checking each copy.

The package holds four programs: torvane, a window with live search;
torvane-console, the same engine on the command line; crateseek, a
read-only search inside archives and archives nested in them, with size
caps and text, JSON or CSV output; and vantor-crateseek, its window.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Both embedded scripts run under Python 3; zstd, lz4 and 7z are the
# outside programs that crateseek reads those formats with; xfonts-base has
# the windows' fixed font in its Unicode form and its CJK companion (the
# windows fall back to the server's "fixed" without it).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3 (>= 3.7)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zstd, lz4, p7zip-full, xfonts-base")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
