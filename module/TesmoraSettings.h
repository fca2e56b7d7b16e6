// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class ScreenSaverDefaults;

inline constexpr std::string_view kModuleName = "Tesmora";
inline constexpr std::string_view kVersionKey = "version";
inline constexpr std::string_view kSettingsVersion = "Beta 1";

// The user's settings as the view holds them. The store's integers are
// 32-bit signed and land here bit for bit (-1 becomes 4294967295).
struct TesmoraSettings {
    std::uint32_t trailType = 1;    // 0 erased trails, 1 fading trails, else no erasing
    std::uint32_t trailLength = 20; // frames
    std::uint32_t pathType = 0;     // 0 Lissajous, 1 rose, else c stands still
    std::uint32_t k = 2;            // petals of the rose
    std::uint32_t proportions = 0;  // 0 the square fills the view, 1 the set keeps its shape

    bool operator==(const TesmoraSettings&) const = default;
};

// One value of a setting that is a choice: its name on the command line and
// its label in the settings panels.
struct NamedValue {
    std::string_view name;
    std::int32_t value;
    std::string_view label;
};

// Every setting is declared here once; the store, the configuration sheet,
// the command line and xscreensaver's settings panel all read this table.
// The order is the order of every read and write of the store.
struct IntegerSetting {
    std::string_view key;
    std::int32_t defaultValue;
    std::uint32_t TesmoraSettings::*field;
    // "--option" and "-option" on the command line.
    std::string_view option;
    std::string_view label;
    // A choice among these values (rows of the sheet, a menu in
    // xscreensaver's panel)...
    std::span<const NamedValue> choices = {};
    // ...or else a whole number in this range, which the sheet and the
    // command line offer and the view keeps its stored value within.
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    // The number's unit, for one and for several.
    std::string_view unit = {};
    std::string_view units = {};

    constexpr bool isChoice() const { return !choices.empty(); }
    // The index of the choice that runs `value`: its own, or the last for
    // any value beyond the choices' (see kTrailTypes).
    constexpr std::size_t choiceFor(std::uint32_t value) const
    {
        return value < choices.size() ? value : choices.size() - 1;
    }
    // The value of a command-line text ("fading", "40"), if it is one the
    // setting accepts.
    std::optional<std::int32_t> parse(std::string_view text) const;
    // What parse() accepts, for a message: "erased or fading", "a whole
    // number from 1 to 1000".
    std::string accepted() const;
};

// A choice's last value stands for itself and every value beyond it: a
// trail type of 7 erases nothing, as 2 does, and a path type of 4294967295
// (-1 stored) leaves c standing still.
inline constexpr std::array<NamedValue, 3> kTrailTypes{{
    {"erased", 0, "Erased trails"},
    {"fading", 1, "Fading trails"},
    {"lasting", 2, "Lasting trails"},
}};
inline constexpr std::array<NamedValue, 3> kPathTypes{{
    {"lissajous", 0, "Lissajous path"},
    {"rose", 1, "Rose path"},
    {"still", 2, "c stands still"},
}};
inline constexpr std::array<NamedValue, 2> kProportions{{
    {"stretched", 0, "Stretched to the view"},
    {"true", 1, "True proportions"},
}};

// A ring of 1000 frames holds 8192000 points in 64 MB; the rose of k 20
// already has 40 petals, past what a screen shows apart.
inline constexpr std::array<IntegerSetting, 5> kIntegerSettings{{
    {.key = "trailType", .defaultValue = 1, .field = &TesmoraSettings::trailType, .option = "trail-type",
     .label = "Trails", .choices = kTrailTypes},
    {.key = "trailLength", .defaultValue = 20, .field = &TesmoraSettings::trailLength, .option = "trail-length",
     .label = "Trail length", .minimum = 1, .maximum = 1000, .unit = "frame", .units = "frames"},
    {.key = "pathType", .defaultValue = 0, .field = &TesmoraSettings::pathType, .option = "path",
     .label = "Path of c", .choices = kPathTypes},
    {.key = "k", .defaultValue = 2, .field = &TesmoraSettings::k, .option = "petals", .label = "Rose petals k",
     .minimum = 0, .maximum = 20},
    {.key = "proportions", .defaultValue = 0, .field = &TesmoraSettings::proportions, .option = "proportions",
     .label = "Proportions", .choices = kProportions},
}};

// What a run may be asked for beside the settings: switches that hold for
// one run and are never stored. They are declared here with the settings,
// so that the command line and xscreensaver's panel offer them alike.
struct RunOptions {
    bool mouse = false;  // in a window, the pointer over the view sets c

    bool operator==(const RunOptions&) const = default;
};

struct RunSwitch {
    std::string_view option;  // "--option" and "-option" on the command line
    bool RunOptions::*field;
    std::string_view label;   // xscreensaver's panel
    std::string_view help;    // what --help says of it
};

inline constexpr std::array<RunSwitch, 1> kRunSwitches{{
    {"mouse", &RunOptions::mouse, "The mouse pointer sets c",
     "in a window, the pointer over the view sets c; when it leaves, c goes on along its path"},
}};

// The declaration of `key`; a key the table lacks does not compile where it
// is asked for at compile time.
consteval const IntegerSetting& declaredSetting(std::string_view key)
{
    for (const IntegerSetting& setting : kIntegerSettings)
        if (setting.key == key)
            return setting;
    throw "the settings table does not declare this key";
}

// Settings given for one run (the command line), in the table's order;
// nothing where the stored value holds.
using SettingOverrides = std::array<std::optional<std::int32_t>, kIntegerSettings.size()>;

// Opens the module's store, resets it to the defaults unless it holds the
// current version, and returns the values as stored. A store file that
// exists but cannot be read yields the defaults and is left as it is.
TesmoraSettings loadSettings();
TesmoraSettings loadSettingsFrom(ScreenSaverDefaults& store);

// Writes the integers (never the version) and makes them persistent;
// false when the store could not be written. This is the user's explicit
// save: it replaces even a store file that could not be read, and then
// marks it with the current version, or the next start would reset what was
// just saved.
bool saveSettings(const TesmoraSettings& settings);
bool saveSettingsTo(const TesmoraSettings& settings, ScreenSaverDefaults& store);

// Stored values as a view runs them: each number within the range the sheet
// offers (a trail length of 524287 frames would reserve two 17 GiB rings; a
// stored -1, 4294967295 here, runs 1000 frames), each choice as it is, since
// a type beyond the named ones has a meaning of its own.
TesmoraSettings clampedForView(TesmoraSettings stored);

// Settings that every view made from now on takes instead of the stored ones
// (the command line's); they are never written to the store.
void overrideSettingsForThisRun(const SettingOverrides& overrides);

// What a new view starts with: the store's values, loaded through the
// version gate, within the view's ranges, then this run's overrides.
TesmoraSettings settingsForNewView();
