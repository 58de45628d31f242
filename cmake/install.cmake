# What `cmake --install` puts where (GNUInstallDirs; DESTDIR is honoured):
#   bin/                                     the programs
#   share/man/man1/PROGRAM.1.gz              their manual pages
#   share/applications/PROGRAM.desktop       the windows' menu entries
#   share/icons/hicolor/scalable/apps/       the windows' icons
#   share/bash-completion/completions/       completion for the programs with a command line
#   share/doc/torvane/                       the README
# Included at the end of the top-level CMakeLists, once every subdirectory
# has declared its programs: a program whose target this build does not
# have is left out together with its page, entry, icon and completion.
include(GNUInstallDirs)

find_program(GZIP_PROGRAM gzip REQUIRED)

set(TORVANE_INSTALLED_PROGRAMS "")

# torvane_install_program(TARGET MANPAGE page.1
#                         [DESKTOP entry.desktop ICON icon.svg]
#                         [COMPLETION script.bash])
# Installs the program TARGET with what belongs to it, if the target
# exists. The page is a roff source in which @PROJECT_VERSION@ is filled
# in; it is compressed at build time (gzip -9n, so the same source always
# gives the same bytes).
function(torvane_install_program target)
  cmake_parse_arguments(arg "" "MANPAGE;DESKTOP;ICON;COMPLETION" "" ${ARGN})
  if(NOT TARGET ${target})
    return()
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  get_filename_component(page_name ${arg_MANPAGE} NAME)
  set(page ${PROJECT_BINARY_DIR}/man/${page_name})
  configure_file(${arg_MANPAGE} ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz
                     COMMAND ${GZIP_PROGRAM} -9 -n -k -f ${page}
                     DEPENDS ${page}
                     COMMENT "Compressing the manual page ${page_name}"
                     VERBATIM)
  add_custom_target(${target}_manpage ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  if(arg_DESKTOP)
    install(FILES ${arg_DESKTOP}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${arg_ICON}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()
  if(arg_COMPLETION)
    install(FILES ${arg_COMPLETION}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
            RENAME ${target})
  endif()
  set(TORVANE_INSTALLED_PROGRAMS ${TORVANE_INSTALLED_PROGRAMS} ${target}
      PARENT_SCOPE)
endfunction()

torvane_install_program(torvane
  MANPAGE ${PROJECT_SOURCE_DIR}/app/torvane.1
  COMPLETION ${PROJECT_SOURCE_DIR}/app/torvane.bash
  DESKTOP ${PROJECT_SOURCE_DIR}/app/torvane.desktop
  ICON ${PROJECT_SOURCE_DIR}/app/torvane.svg)
torvane_install_program(torvane-console
  MANPAGE ${PROJECT_SOURCE_DIR}/console/torvane-console.1
  COMPLETION ${PROJECT_SOURCE_DIR}/console/torvane-console.bash)
torvane_install_program(crateseek
  MANPAGE ${PROJECT_SOURCE_DIR}/crateseek/crateseek.1
  COMPLETION ${PROJECT_SOURCE_DIR}/crateseek/crateseek.bash)
torvane_install_program(vantor-crateseek
  MANPAGE ${PROJECT_SOURCE_DIR}/crateseek/vantor-crateseek.1
  DESKTOP ${PROJECT_SOURCE_DIR}/crateseek/vantor-crateseek.desktop
  ICON ${PROJECT_SOURCE_DIR}/crateseek/vantor-crateseek.svg)

install(FILES ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Installs this build into a scratch DESTDIR and runs the installed
# programs, pages, menu entries and completions from there.
if(TORVANE_TESTS)
  string(REPLACE ";" ":" installed_programs "${TORVANE_INSTALLED_PROGRAMS}")
  torvane_python_tests(install ${PROJECT_SOURCE_DIR}/tests/install
    ENVIRONMENT "TORVANE_BUILD_DIR=${PROJECT_BINARY_DIR}"
                "TORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                "TORVANE_INSTALLED_PROGRAMS=${installed_programs}"
                "TORVANE_VERSION=${PROJECT_VERSION}")
endif()
