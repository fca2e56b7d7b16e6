// SPDX-License-Identifier: MIT
#include "ScreenSaverDefaults.h"

#include "IniText.h"
#include "OutputFile.h"
#include "SmallFile.h"
#include "UserDirectories.h"

#include <QDir>
#include <QFileInfo>

namespace {

std::string& directoryOverride()
{
    static std::string directory;
    return directory;
}

// Far beyond any store this module writes; a larger file is not one of its.
constexpr std::size_t kLargestFile = 1 << 20;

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
    return configDirectory();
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
    SmallFile file = readSmallFile(path_, kLargestFile, "settings file");
    if (!file.text) {
        readError_ = file.error;
        return;
    }
    std::string& bytes = *file.text;
    std::optional<IniValues> read = parseIniText(bytes);
    if (!read) {
        readError_ = "not a settings file (INI text)";
        return;
    }
    values_.clear();
    text_ = std::move(bytes);
    mode_ = file.mode;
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

bool ScreenSaverDefaults::synchronize(Overwrite overwrite)
{
    writeError_.clear();
    if (!readError_.empty() && overwrite == Overwrite::KeepUnreadFile) {
        writeError_ = "the file there could not be read (" + readError_ + ") and is kept as it is";
        return false;
    }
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
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        writeError_ = "cannot create the directory " + QFileInfo(file).absolutePath().toStdString();
        return false;
    }
    // Not QSaveFile: it commits a file cut short by a partial write, and
    // replaces a link with a file. A FIFO is refused rather than opened: the
    // open would wait for a reader that never comes.
    if (!writeFileAtomically(path_, text, &writeError_, OutputFile::Accept::RegularFile))
        return false;
    readError_.clear();
    text_ = std::move(text);
    return true;
}

std::string ScreenSaverDefaults::copyPath() const { return path_ + ".bak"; }

bool ScreenSaverDefaults::keepCopy()
{
    writeError_.clear();
    OutputFile copy;
    bool ok = copy.open(copyPath(), OutputFile::Accept::RegularFile);
    // The copy is as private as the file it keeps.
    if (ok)
        copy.setMode(mode_);
    ok = ok && copy.write(text_) && copy.commit();
    if (!ok)
        writeError_ = copy.error();
    return ok;
}
