#include "ScreenSaverDefaults.h"

#include "AtomicWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

std::string& directoryOverride()
{
    static std::string directory;
    return directory;
}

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

// A quoted INI string as QSettings reads it back.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char ch : text) {
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (ch < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02x", ch);
                out += escape;
            } else {
                out += static_cast<char>(ch);
            }
        }
    }
    out += '"';
    return out;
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
    const QString file = QString::fromStdString(path_);
    QFileInfo info(file);
    if (!info.exists())
        return;
    if (!info.isFile() || !info.isReadable())
        return;
    QSettings settings(file, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return;
    std::map<std::string, Value, std::less<>> read;
    for (const QString& key : settings.childKeys()) {
        const QVariant value = settings.value(key);
        if (value.typeId() != QMetaType::QString)
            continue;  // lists and the like are nothing this store writes
        read[key.toStdString()] = value.toString().toStdString();
    }
    values_ = std::move(read);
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
            text += quoted(std::get<std::string>(value));
        text += '\n';
    }
    const QString file = QString::fromStdString(path_);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    // Not QSaveFile: it commits a file cut short by a partial write.
    return writeFileAtomically(path_, text);
}
