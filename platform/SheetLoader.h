#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

// Sheets are dialogs described by Qt Designer files, "<name>.ui", found at run
// time in the first directory of the search path that has one:
//   the installed data directory next to the program (../share/tesmora),
//   then the build tree's resources directory, so that programs run from the
//   build tree find the descriptions without an install.
QStringList sheetSearchPath();

// Searches only `directory` from now on (tests); an empty string restores
// the normal search path.
void setSheetDirectoryOverride(const QString& directory);

// The dialog of the description `name`, created as a child of `owner`, which
// owns it from then on. Null, with the reason in *error, when no directory of
// the search path has the description, when it cannot be read or parsed, or
// when its top-level widget is not a dialog.
QDialog* loadSheetNamed(const QString& name, QWidget& owner, QString* error);

// Ends the sheet: the dialog closes, and the exec() that shows it modally
// returns `result`.
void endSheet(QDialog& sheet, int result);
