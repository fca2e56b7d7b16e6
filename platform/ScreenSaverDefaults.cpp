// SPDX-License-Identifier: MIT
#include "ScreenSaverDefaults.h"

#include "OutputFile.h"
#include "IniText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

std::string& directoryOverride()
{
    static std::string directory;
    return directory;
}

// Far beyond any store this module writes; a larger file is not one of its.
constexpr qint64 kLargestFile = 1 << 20;

// Keys are plain identifiers, so they need no escaping in the file.
bool isPlainKey(std::string_view key)
{
    if (key.empty())
        return false;
    for (char ch : key)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'))
            return false;
    return true;
}

}  // namespace

void ScreenSaverDefaults::setStorageDirectory(std::string directory) { directoryOverride() = std::move(directory); }

std::string ScreenSaverDefaults::storageDirectory()
{
    if (!directoryOverride().empty())
        return directoryOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
}

ScreenSaverDefaults ScreenSaverDefaults::defaultsForModuleWithName(std::string_view moduleName)
{
    ScreenSaverDefaults defaults(storageDirectory() + "/" + std::string(moduleName) + ".ini");
    defaults.load();
    return defaults;
}

ScreenSaverDefaults::ScreenSaverDefaults(std::string path) : path_(std::move(path)) {}

void ScreenSaverDefaults::load()
{
    // Read here rather than through QSettings: its process-wide cache takes
    // a file whose size and modification time did not change for unchanged,
    // and a rewrite of the same length within one tick of the file-system
    // clock would read as the old contents.
    QFile file(QString::fromStdString(path_));
    if (!QFileInfo(file).isFile() || file.size() > kLargestFile || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.read(kLargestFile + 1);
    if (bytes.size() > kLargestFile)
        return;
    std::optional<IniValues> read = parseIniText(std::string_view(bytes.constData(), bytes.size()));
    if (!read)
        return;
    values_.clear();
    for (auto& [key, text] : *read)
        values_.emplace(key, Value(std::move(text)));
}

std::optional<std::string> ScreenSaverDefaults::stringForKey(std::string_view key) const
{
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&it->second))
        return *text;
    return std::to_string(std::get<std::int32_t>(it->second));
}

std::int32_t ScreenSaverDefaults::integerForKey(std::string_view key) const
{
    auto it = values_.find(key);
    if (it == values_.end())
        return 0;
    if (const auto* number = std::get_if<std::int32_t>(&it->second))
        return *number;
    bool ok = false;
    const qlonglong parsed = QString::fromStdString(std::get<std::string>(it->second)).trimmed().toLongLong(&ok);
    if (!ok || parsed < INT32_MIN || parsed > INT32_MAX)
        return 0;
    return static_cast<std::int32_t>(parsed);
}

void ScreenSaverDefaults::setObject(std::string value, std::string_view key)
{
    values_.insert_or_assign(std::string(key), Value(std::move(value)));
}

void ScreenSaverDefaults::setInteger(std::int32_t value, std::string_view key)
{
    values_.insert_or_assign(std::string(key), Value(value));
}

bool ScreenSaverDefaults::synchronize()
{
    std::string text = "[General]\n";
    for (const auto& [key, value] : values_) {
        if (!isPlainKey(key))
            continue;
        text += key;
        text += '=';
        if (const auto* number = std::get_if<std::int32_t>(&value))
            text += std::to_string(*number);
        else
            text += iniQuoted(std::get<std::string>(value));
        text += '\n';
    }
    const QString file = QString::fromStdString(path_);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    // Not QSaveFile: it commits a file cut short by a partial write.
    return writeFileAtomically(path_, text);
}
