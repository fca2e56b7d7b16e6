// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// A module's persistent settings: an INI file named after the module in the
// user's configuration directory. A file that cannot be read or parsed counts
// as one without settings. synchronize() replaces the file in one atomic
// rename, so a crash or a full disk mid-write never leaves half a file.
class ScreenSaverDefaults {
public:
    static ScreenSaverDefaults defaultsForModuleWithName(std::string_view moduleName);

    // Where the files live: the user's standard configuration directory,
    // unless a directory was set here (tests). An empty string restores the
    // standard one.
    static void setStorageDirectory(std::string directory);
    static std::string storageDirectory();

    // Nothing when the key is missing; an integer reads as its decimal text,
    // as it will once written to the file and read back.
    std::optional<std::string> stringForKey(std::string_view key) const;
    // 0 when the key is missing or does not hold a 32-bit integer.
    std::int32_t integerForKey(std::string_view key) const;
    void setObject(std::string value, std::string_view key);
    void setInteger(std::int32_t value, std::string_view key);

    // Writes every value to the file; false when it could not be written (the
    // old file is then left as it was).
    bool synchronize();

    const std::string& path() const { return path_; }

private:
    using Value = std::variant<std::int32_t, std::string>;
    explicit ScreenSaverDefaults(std::string path);
    void load();

    std::string path_;
    std::map<std::string, Value, std::less<>> values_;
};
