# The Windows packages, made by the target windows_packages (not part of
# the default build; scripts/package-windows.sh builds it from a release
# build) in TORVANE_PACKAGE_DIR (cmake/windows.cmake):
#   torvane-VERSION-win64.zip    the folder torvane-VERSION-win64 with the
#                                four programs, README.md, LICENSE.txt and
#                                the manual pages as text in doc/
#   torvane-VERSION-setup.exe    an NSIS installer of the same files (see
#                                cmake/windows/installer.nsi.in)
# Included at the end of the top-level CMakeLists, after install.cmake has
# declared the programs and configured their pages.
find_program(TORVANE_GROFF groff)
find_program(TORVANE_MAKENSIS makensis)

set(base torvane-${PROJECT_VERSION}-win64)
set(stage ${PROJECT_BINARY_DIR}/windows-package/${base})
set(zip ${TORVANE_PACKAGE_DIR}/${base}.zip)
set(setup ${TORVANE_PACKAGE_DIR}/torvane-${PROJECT_VERSION}-setup.exe)

set(programs "")
set(pages "")
set(install_files "")
set(remove_files "")
foreach(program ${TORVANE_INSTALLED_PROGRAMS})
  list(APPEND programs $<TARGET_FILE:${program}>)
  list(APPEND pages ${PROJECT_BINARY_DIR}/man/${program}.1)
  string(APPEND install_files "  File \"${stage}/${program}.exe\"\n")
  string(APPEND remove_files "  Delete \"$INSTDIR\\${program}.exe\"\n")
endforeach()
foreach(name README.md LICENSE.txt)
  string(APPEND install_files "  File \"${stage}/${name}\"\n")
  string(APPEND remove_files "  Delete \"$INSTDIR\\${name}\"\n")
endforeach()
string(APPEND install_files "  SetOutPath \"$INSTDIR\\doc\"\n")
foreach(program ${TORVANE_INSTALLED_PROGRAMS})
  string(APPEND install_files "  File \"${stage}/doc/${program}.txt\"\n")
  string(APPEND remove_files "  Delete \"$INSTDIR\\doc\\${program}.txt\"\n")
endforeach()
string(APPEND install_files "  SetOutPath \"$INSTDIR\"")
string(APPEND remove_files "  RMDir \"$INSTDIR\\doc\"")

set(icon ${PROJECT_BINARY_DIR}/windows-resources/torvane/torvane.ico)
set(nsi ${PROJECT_BINARY_DIR}/windows-package/installer.nsi)
configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/installer.nsi.in ${nsi}
               @ONLY)

add_custom_command(OUTPUT ${stage}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${stage} "-DPROGRAMS=${programs}"
          "-DPAGES=${pages}" -DREADME=${PROJECT_SOURCE_DIR}/README.md
          -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE -DGROFF=${TORVANE_GROFF}
          -P ${PROJECT_SOURCE_DIR}/cmake/windows/stage.cmake
  DEPENDS ${TORVANE_INSTALLED_PROGRAMS} ${pages}
          ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/cmake/windows/stage.cmake
  COMMENT "Laying out the Windows package"
  VERBATIM)
add_custom_command(OUTPUT ${zip}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TORVANE_PACKAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E chdir ${stage}/.. ${CMAKE_COMMAND} -E tar cf
          ${zip} --format=zip ${base}
  DEPENDS ${stage}/LICENSE.txt
  COMMENT "Packing ${base}.zip"
  VERBATIM)
add_custom_command(OUTPUT ${setup}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TORVANE_PACKAGE_DIR}
  COMMAND ${TORVANE_MAKENSIS} -V2 -NOCD ${nsi}
  DEPENDS ${stage}/LICENSE.txt ${nsi} ${icon}
  COMMENT "Making the installer torvane-${PROJECT_VERSION}-setup.exe"
  VERBATIM)
add_custom_target(windows_packages DEPENDS ${zip} ${setup})
