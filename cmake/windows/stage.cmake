# Lays out the files of the Windows packages in STAGE (made anew): the
# PROGRAMS, README and LICENSE (as LICENSE.txt) at the top, and each manual
# page of PAGES as plain UTF-8 text in doc/, NAME.1 as NAME.txt, set by
# GROFF. Run as cmake -DSTAGE=... -DPROGRAMS=a;b -DPAGES=... -DREADME=...
# -DLICENSE=... -DGROFF=... -P stage.cmake.
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/doc)
file(COPY ${PROGRAMS} ${README} DESTINATION ${STAGE})
file(COPY_FILE ${LICENSE} ${STAGE}/LICENSE.txt)
foreach(page ${PAGES})
  get_filename_component(name ${page} NAME_WE)
  # No escapes and no overstrikes: the text as a text editor shows it.
  execute_process(COMMAND ${GROFF} -man -Tutf8 -P-cbou ${page}
                  OUTPUT_FILE ${STAGE}/doc/${name}.txt
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "groff could not format ${page}")
  endif()
endforeach()
