// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// A module's persistent settings: an INI file named after the module in the
// user's configuration directory. synchronize() replaces the file in one
// atomic rename, so a crash or a full disk mid-write never leaves half a
// file; a file that is a symbolic link keeps the link and its target is
// replaced, with the target's mode.
//
// A file that is there but cannot be read (no permission, not INI text, too
// large to be one) opens as a store without settings, with readError()
// saying why, and synchronize() leaves it alone: what could not be read is
// never overwritten, unless the caller asks for it. Anything but a regular
// file there (a FIFO, a device) is neither read nor ever written.
class ScreenSaverDefaults {
public:
    enum class Overwrite {
        KeepUnreadFile,     // a file that could not be read stays as it is
        ReplaceUnreadFile,  // the user's explicit save: the file is replaced
    };

    static ScreenSaverDefaults defaultsForModuleWithName(std::string_view moduleName);

    // Where the files live: the user's configuration directory
    // ($XDG_CONFIG_HOME when absolute, else ~/.config), unless a directory
    // was set here (tests). An empty string restores the standard one.
    static void setStorageDirectory(std::string directory);
    static std::string storageDirectory();

    // Nothing when the key is missing; an integer reads as its decimal text,
    // as it will once written to the file and read back.
    std::optional<std::string> stringForKey(std::string_view key) const;
    // 0 when the key is missing or does not hold a 32-bit integer.
    std::int32_t integerForKey(std::string_view key) const;
    void setObject(std::string value, std::string_view key);
    void setInteger(std::int32_t value, std::string_view key);

    // Writes every value to the file; false, with writeError() saying why,
    // when it could not be written or was not to be (the old file is then
    // left as it was).
    bool synchronize(Overwrite overwrite = Overwrite::KeepUnreadFile);

    // Keeps the file as it was read beside it, under copyPath(), with its
    // mode: before values the user may want back are replaced. False, with
    // writeError() saying why, when the copy could not be written.
    bool keepCopy();
    std::string copyPath() const;
    // True when the file held any text, as read or as last written.
    bool hasText() const { return !text_.empty(); }

    const std::string& path() const { return path_; }
    // Why the file that is there could not be read; empty when it was read
    // or there is none.
    const std::string& readError() const { return readError_; }
    // Why the last synchronize() wrote nothing; empty after a success.
    const std::string& writeError() const { return writeError_; }

private:
    using Value = std::variant<std::int32_t, std::string>;
    explicit ScreenSaverDefaults(std::string path);
    void load();

    std::string path_;
    std::string readError_;
    std::string writeError_;
    std::string text_;      // the file's bytes as last read or written
    unsigned mode_ = 0600;  // the file's mode as read
    std::map<std::string, Value, std::less<>> values_;
};
