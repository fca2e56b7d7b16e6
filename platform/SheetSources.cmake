# SPDX-License-Identifier: MIT
# Sheets: dialogs described by Qt Designer files that are loaded by name at
# run time and connected to their owner by object name.
target_sources(tesmora_platform PRIVATE SheetLoader.cpp SheetControls.cpp SheetBinder.cpp)
target_link_libraries(tesmora_platform PUBLIC Qt6::Widgets PRIVATE Qt6::UiTools)
# Relative, so that an installed tree works wherever it is put (a package
# root, a DESTDIR, a moved prefix).
file(RELATIVE_PATH TESMORA_SHEET_DIR_FROM_PROGRAM ${TESMORA_FULL_PROGRAM_DIR} ${CMAKE_INSTALL_FULL_DATADIR}/tesmora)
target_compile_definitions(tesmora_platform PRIVATE
    "TESMORA_SHEET_DIR_FROM_PROGRAM=\"${TESMORA_SHEET_DIR_FROM_PROGRAM}\""
    "TESMORA_BUILD_DIR=\"${PROJECT_BINARY_DIR}\""
    "TESMORA_BUILD_SHEET_DIR=\"${PROJECT_BINARY_DIR}/resources\"")
