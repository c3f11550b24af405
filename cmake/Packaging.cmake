# What `cmake --install` puts where, and the archives CPack makes of it
# (scripts/check-packages reads them back):
# - on Linux the GNU layout: the programs in bin/, cfgmerge(1) made from
#   `cfgmerge --help` by help2man, and the README in share/doc/osterlin/;
#   `cpack` makes a .deb of it, and a -dbgsym package of the symbols it
#   strips off the programs;
# - on Windows one flat folder for installer authors: the two programs, the
#   README and the sample installers' scripts and package files
#   (examples/installer/; the installers built from them are samples, not
#   shipped); `cpack` makes a ZIP of it.
# Included at the end of the top CMakeLists.txt, once every target exists.
include(GNUInstallDirs)

if(WIN32)
  set(osterlin_bindir .)
  set(osterlin_docdir .)
else()
  set(osterlin_bindir ${CMAKE_INSTALL_BINDIR})
  set(osterlin_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/osterlin)
endif()

if(TARGET Osterlin)
  install(TARGETS Osterlin RUNTIME DESTINATION ${osterlin_bindir})
endif()
install(TARGETS cfgmerge RUNTIME DESTINATION ${osterlin_bindir})
# The README with the documents it links to, so that its links hold.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${osterlin_docdir})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${osterlin_docdir}/docs
  FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
if(WIN32 AND TARGET Osterlin)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/installer/ DESTINATION examples/installer
    PATTERN CMakeLists.txt EXCLUDE)
endif()

# cfgmerge(1), from the help and version of the cfgmerge just built, so that
# the page says what the program says. A cross build cannot run its
# cfgmerge, and Windows has no manual pages.
if(NOT CMAKE_CROSSCOMPILING)
  find_program(HELP2MAN help2man)
  if(HELP2MAN)
    set(cfgmerge_page ${PROJECT_BINARY_DIR}/man/cfgmerge.1)
    set(cfgmerge_reader ${CMAKE_CURRENT_LIST_DIR}/cfgmerge-for-help2man)
    add_custom_command(
      OUTPUT ${cfgmerge_page}
      COMMAND ${CMAKE_COMMAND} -E env CFGMERGE=$<TARGET_FILE:cfgmerge>
              ${HELP2MAN} --no-info --section=1
              "--name=rebuild aircraft.cfg from its head and core.cfg, and add or remove liveries"
              --output=${cfgmerge_page} ${cfgmerge_reader}
      DEPENDS cfgmerge ${cfgmerge_reader}
      COMMENT "Making the cfgmerge(1) manual page"
      VERBATIM)
    add_custom_target(cfgmerge_manual ALL DEPENDS ${cfgmerge_page})
    install(FILES ${cfgmerge_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    message(STATUS "help2man not found: cfgmerge(1) is not made or installed")
  endif()
endif()

set(CPACK_PACKAGE_NAME osterlin)
set(CPACK_PACKAGE_VENDOR Tarnwick)
set(CPACK_PACKAGE_CONTACT "Osterlin developers <dev@osterlin.invalid>")
# The lines of the .deb's description as they are to read.
set(CPACK_PACKAGE_DESCRIPTION "\
Osterlin is one step of a livery installer. Started in an aircraft's
folder, it rebuilds aircraft.cfg from its own lines ahead of the first
[General] line and the whole of core.cfg, shows a small progress window,
and remembers its path and window position for the user.

cfgmerge is the same merge as a command for installer scripts, whose exit
status says whether it worked; it also checks the liveries, adds and
removes a livery package's livery, and puts a backup back.

aircraft.cfg is replaced in one atomic step and keeps its old bytes on any
failure.")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_VERBATIM_VARIABLES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # The libraries, from the programs (dpkg-shlibdeps); the fonts that stand
  # in for the layout's Arial and MS Sans Serif (ui/fltk/fltk_fonts.cpp),
  # whose metrics the window's layout relies on.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation)
  set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
endif()

include(CPack)
