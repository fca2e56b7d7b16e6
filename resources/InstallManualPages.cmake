# SPDX-License-Identifier: MIT
# Run at install time (cmake --install, cpack), when the prefix the tree goes
# to is known: the manual pages name the installed files under that prefix,
# /usr in the package, wherever --prefix put them otherwise. Compressed as
# Debian keeps them (gzip -n: the same bytes from every build).
#
# Given: TESMORA_PAGES_SOURCE, TESMORA_PAGES_WORK, TESMORA_PAGES (file
# names), PROJECT_VERSION, and the install directories as GNUInstallDirs
# has them, relative to the prefix or absolute: TESMORA_MANDIR,
# TESMORA_DATADIR, TESMORA_BINDIR and TESMORA_PROGRAM_DIR.
foreach(directory MANDIR DATADIR BINDIR PROGRAM_DIR)
  if(NOT IS_ABSOLUTE "${TESMORA_${directory}}")
    set(TESMORA_${directory} "${CMAKE_INSTALL_PREFIX}/${TESMORA_${directory}}")
  endif()
endforeach()
set(TESMORA_PROGRAM "${TESMORA_PROGRAM_DIR}/tesmora")
foreach(page IN LISTS TESMORA_PAGES)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section "${page}")
  configure_file("${TESMORA_PAGES_SOURCE}/${page}" "${TESMORA_PAGES_WORK}/${page}" @ONLY)
  execute_process(COMMAND gzip -9nf "${page}" WORKING_DIRECTORY "${TESMORA_PAGES_WORK}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress the manual page ${page}")
  endif()
  file(INSTALL DESTINATION "${TESMORA_MANDIR}/man${section}" TYPE FILE FILES "${TESMORA_PAGES_WORK}/${page}.gz")
endforeach()
