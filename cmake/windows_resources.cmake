# What each Windows program carries in its resources: the icon, made at
# build time from the program's SVG with ImageMagick; a manifest that makes
# it per-monitor DPI aware, UTF-8 in every narrow-character call
# (activeCodePage), able to use paths longer than MAX_PATH (longPathAware)
# and, for the windows, themed system controls (Common Controls 6); and a
# version resource with the suite's version.
# Included at the end of the top-level CMakeLists, once every program
# target exists.
find_program(TORVANE_CONVERT convert REQUIRED)

set(common_controls_dependency [=[  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls"
                        version="6.0.0.0" processorArchitecture="*"
                        publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
]=])

# torvane_windows_resources(TARGET SVG DESCRIPTION) gives the program TARGET
# its resources, the icon drawn from SVG.
function(torvane_windows_resources program svg description)
  set(dir ${PROJECT_BINARY_DIR}/windows-resources/${program})
  set(icon ${dir}/${program}.ico)
  set(manifest ${dir}/${program}.manifest)
  set(rc ${dir}/${program}.rc)
  get_target_property(window ${program} WIN32_EXECUTABLE)
  if(window)
    set(common_controls ${common_controls_dependency})
  else()
    set(common_controls "")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in
                 ${manifest} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${rc}
                 @ONLY)
  # Drawn at 384 dpi (eight times the SVG's 48 pixels) so that every size
  # is a reduction.
  add_custom_command(OUTPUT ${icon}
    COMMAND ${TORVANE_CONVERT} -background none -density 384 ${svg}
            -define icon:auto-resize=256,64,48,32,24,16 ${icon}
    DEPENDS ${svg}
    COMMENT "Drawing the icon of ${program}"
    VERBATIM)
  # The program is declared in another folder: the icon is made by a target
  # of its own, and the resources are compiled again when it changes.
  add_custom_target(${program}_icon DEPENDS ${icon})
  add_dependencies(${program} ${program}_icon)
  target_sources(${program} PRIVATE ${rc})
  set_source_files_properties(${rc} TARGET_DIRECTORY ${program} PROPERTIES
                              OBJECT_DEPENDS "${icon};${manifest}")
endfunction()

torvane_windows_resources(torvane ${PROJECT_SOURCE_DIR}/app/torvane.svg
  "Torvane: find and replace in files and archives")
torvane_windows_resources(torvane-console ${PROJECT_SOURCE_DIR}/app/torvane.svg
  "Torvane console: find and replace without a window")
torvane_windows_resources(crateseek
  ${PROJECT_SOURCE_DIR}/crateseek/vantor-crateseek.svg
  "crateseek: read-only search inside archives")
torvane_windows_resources(vantor-crateseek
  ${PROJECT_SOURCE_DIR}/crateseek/vantor-crateseek.svg
  "Vantor Archive Find: the window in front of crateseek")
