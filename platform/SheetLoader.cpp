// SPDX-License-Identifier: MIT
#include "SheetLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUiLoader>

#include <memory>

namespace {

QString& directoryOverride()
{
    static QString directory;
    return directory;
}

QString describe(const QString& name, const QStringList& directories)
{
    return QStringLiteral("no sheet description %1.ui in %2").arg(name, directories.join(QStringLiteral(", ")));
}

} // namespace

QStringList sheetSearchPath()
{
    if (!directoryOverride().isEmpty())
        return {directoryOverride()};
    // The program's own directory, not the working one: a program started
    // from anywhere, or through the link in bin/ (which the path of the
    // running program already resolves), finds its installed data.
    QStringList directories;
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!program.isEmpty())
        directories.append(QDir::cleanPath(program + QLatin1Char('/') + QStringLiteral(TESMORA_SHEET_DIR_FROM_PROGRAM)));
    // Only a program of the build tree looks into the build tree: an
    // installed one that lacks its description must say so.
    const QString build = QStringLiteral(TESMORA_BUILD_DIR);
    if (program.isEmpty() || program == build || program.startsWith(build + QLatin1Char('/')))
        directories.append(QStringLiteral(TESMORA_BUILD_SHEET_DIR));
    return directories;
}

void setSheetDirectoryOverride(const QString& directory) { directoryOverride() = directory; }

std::unique_ptr<QDialog> loadSheetNamed(const QString& name, QString* error)
{
    const QStringList directories = sheetSearchPath();
    const QString fileName = name + QStringLiteral(".ui");
    for (const QString& directory : directories) {
        QFile file(QDir(directory).filePath(fileName));
        if (!file.exists())
            continue;
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
            return nullptr;
        }
        QUiLoader loader;
        loader.setWorkingDirectory(QDir(directory));
        std::unique_ptr<QWidget> widget(loader.load(&file));
        if (!widget) {
            *error = QStringLiteral("cannot load %1: %2").arg(file.fileName(), loader.errorString());
            return nullptr;
        }
        auto* sheet = qobject_cast<QDialog*>(widget.get());
        if (!sheet) {
            *error = QStringLiteral("%1 describes a %2, not a dialog")
                         .arg(file.fileName(), QLatin1String(widget->metaObject()->className()));
            return nullptr;
        }
        widget.release();
        return std::unique_ptr<QDialog>(sheet);
    }
    *error = describe(name, directories);
    return nullptr;
}

void endSheet(QDialog& sheet, int result) { sheet.done(result); }
