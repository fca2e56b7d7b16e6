// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

// Sheets are dialogs described by Qt Designer files, "<name>.ui", found at run
// time in the first directory of the search path that has one:
//   the installed data directory, found from the program's own directory
//   (libexec/xscreensaver/../../share/tesmora),
//   then, for a program of the build tree only, the build tree's resources
//   directory, so that it finds the descriptions without an install.
QStringList sheetSearchPath();

// Searches only `directory` from now on (tests); an empty string restores
// the normal search path.
void setSheetDirectoryOverride(const QString& directory);

// The dialog of the description `name`, for the caller to own: the sheet's
// owner keeps it for as long as it may show it. Null, with the reason in
// *error, when no directory of the search path has the description, when it
// cannot be read or parsed, or when its top-level widget is not a dialog.
std::unique_ptr<QDialog> loadSheetNamed(const QString& name, QString* error);

// Ends the sheet: the dialog closes, and the exec() that shows it modally
// returns `result`.
void endSheet(QDialog& sheet, int result);
