// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

class ScreenSaverDefaults;

inline constexpr std::string_view kModuleName = "Tesmora";
inline constexpr std::string_view kVersionKey = "version";
inline constexpr std::string_view kSettingsVersion = "Beta 1";

// The user's four settings as the view holds them. The store's integers are
// 32-bit signed and land here bit for bit (-1 becomes 4294967295).
struct TesmoraSettings {
    std::uint32_t trailType = 1;    // 0 erased trails, 1 fading trails, else no erasing
    std::uint32_t trailLength = 20; // frames
    std::uint32_t pathType = 0;     // 0 Lissajous, 1 rose, else c stands still
    std::uint32_t k = 2;            // petals of the rose
};

// Every setting is declared here once; the store and the configuration sheet
// both read this table. The order is the order of every read and write.
struct IntegerSetting {
    std::string_view key;
    std::int32_t defaultValue;
    std::uint32_t TesmoraSettings::*field;
    // What the configuration sheet offers, where it offers a range.
    std::int32_t sheetMinimum = INT32_MIN;
    std::int32_t sheetMaximum = INT32_MAX;
};

inline constexpr std::array<IntegerSetting, 4> kIntegerSettings{{
    {"trailType", 1, &TesmoraSettings::trailType},
    {"trailLength", 20, &TesmoraSettings::trailLength, 1, 1000},
    {"pathType", 0, &TesmoraSettings::pathType},
    {"k", 2, &TesmoraSettings::k, 0, 20},
}};

// Opens the module's store, resets it to the defaults unless it holds the
// current version, and returns the four values.
TesmoraSettings loadSettings();
TesmoraSettings loadSettingsFrom(ScreenSaverDefaults& store);

// Writes the four integers (never the version) and makes them persistent;
// false when the store could not be written.
bool saveSettings(const TesmoraSettings& settings);
bool saveSettingsTo(const TesmoraSettings& settings, ScreenSaverDefaults& store);
