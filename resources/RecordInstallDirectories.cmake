# SPDX-License-Identifier: MIT
# Run first at install time: of the directories the files go to, and of
# their parents (the prefix included), those that do not exist yet are the
# ones this install makes. They are added to install_directories.txt in the build
# directory, deepest first, so that an uninstall (README) removes them once
# empty, and never a directory that was there before.
#
# Given: TESMORA_INSTALL_DIRECTORIES (relative to the prefix or absolute) and
# TESMORA_DIRECTORY_RECORD (the file).
#
# A staged install (DESTDIR, as cpack makes one) is none to uninstall.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
set(made "")
if(EXISTS "${TESMORA_DIRECTORY_RECORD}")
  file(STRINGS "${TESMORA_DIRECTORY_RECORD}" made)
endif()
foreach(directory IN LISTS TESMORA_INSTALL_DIRECTORIES)
  if(NOT IS_ABSOLUTE "${directory}")
    set(directory "${CMAKE_INSTALL_PREFIX}/${directory}")
  endif()
  while(NOT EXISTS "${directory}")
    list(APPEND made "${directory}")
    get_filename_component(directory "${directory}" DIRECTORY)
    if(directory STREQUAL "/" OR directory STREQUAL "")
      break()
    endif()
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
# Deepest first: a parent comes after everything below it.
list(SORT made ORDER DESCENDING)
list(JOIN made "\n" text)
if(made)
  file(WRITE "${TESMORA_DIRECTORY_RECORD}" "${text}\n")
endif()
