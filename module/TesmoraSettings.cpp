// SPDX-License-Identifier: MIT
#include "TesmoraSettings.h"

#include "ScreenSaverDefaults.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

constexpr bool rangesAreNotNegative()
{
    for (const IntegerSetting& setting : kIntegerSettings)
        if (!setting.isChoice() && (setting.minimum < 0 || setting.maximum < setting.minimum))
            return false;
    return true;
}
// clampedForView compares the unsigned fields with the ranges.
static_assert(rangesAreNotNegative());

// Row i of the sheet's matrices, like choice i, stands for the value i.
constexpr bool choicesAreTheirRows()
{
    for (const IntegerSetting& setting : kIntegerSettings)
        for (std::size_t i = 0; i < setting.choices.size(); ++i)
            if (setting.choices[i].value != static_cast<std::int32_t>(i))
                return false;
    return true;
}
static_assert(choicesAreTheirRows());

SettingOverrides& runOverrides()
{
    static SettingOverrides overrides;
    return overrides;
}

TesmoraSettings defaultSettings()
{
    TesmoraSettings settings;
    for (const IntegerSetting& setting : kIntegerSettings)
        settings.*setting.field = static_cast<std::uint32_t>(setting.defaultValue);
    return settings;
}

}  // namespace

std::optional<std::int32_t> IntegerSetting::parse(std::string_view text) const
{
    if (isChoice()) {
        for (const NamedValue& choice : choices)
            if (choice.name == text)
                return choice.value;
        return std::nullopt;
    }
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

std::string IntegerSetting::accepted() const
{
    if (!isChoice())
        return "a whole number from " + std::to_string(minimum) + " to " + std::to_string(maximum);
    std::string text;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (i > 0)
            text += i + 1 == choices.size() ? " or " : ", ";
        text += choices[i].name;
    }
    return text;
}

TesmoraSettings loadSettings()
{
    ScreenSaverDefaults store = ScreenSaverDefaults::defaultsForModuleWithName(kModuleName);
    return loadSettingsFrom(store);
}

TesmoraSettings loadSettingsFrom(ScreenSaverDefaults& store)
{
    if (!store.readError().empty()) {
        // The user's settings may be in there: run with the defaults and
        // leave the file for the user to mend (or for an OK in the sheet).
        // Said once, not once for every screen's view.
        static bool told = false;
        if (!told)
            std::fprintf(stderr, "tesmora: cannot read the settings in %s (%s); running with the defaults and "
                                 "leaving the file as it is\n",
                         store.path().c_str(), store.readError().c_str());
        told = true;
        return defaultSettings();
    }
    const auto version = store.stringForKey(kVersionKey);
    if (!version || *version != kSettingsVersion) {
        // A store of another layout starts again from the defaults, all
        // four together; what the user had stays beside it, or, where no
        // copy can be kept, the file stays as it is for this run.
        const std::string held = version ? "version \"" + *version + "\"" : std::string("no version");
        const bool hadText = store.hasText();
        if (hadText && !store.keepCopy()) {
            std::fprintf(stderr, "tesmora: the settings in %s hold %s, not \"%s\"; cannot keep a copy in %s (%s), so "
                                 "running with the defaults and leaving the file as it is\n",
                         store.path().c_str(), held.c_str(), std::string(kSettingsVersion).c_str(),
                         store.copyPath().c_str(), store.writeError().c_str());
            return defaultSettings();
        }
        store.setObject(std::string(kSettingsVersion), kVersionKey);
        for (const IntegerSetting& setting : kIntegerSettings)
            store.setInteger(setting.defaultValue, setting.key);
        const bool reset = store.synchronize();
        if (hadText)
            std::fprintf(stderr, "tesmora: the settings in %s hold %s, not \"%s\"; %s, and the old file is kept as %s\n",
                         store.path().c_str(), held.c_str(), std::string(kSettingsVersion).c_str(),
                         reset ? "the defaults replace them" : "running with the defaults", store.copyPath().c_str());
    }
    TesmoraSettings settings;
    for (const IntegerSetting& setting : kIntegerSettings)
        settings.*setting.field = static_cast<std::uint32_t>(store.integerForKey(setting.key));
    return settings;
}

bool saveSettings(const TesmoraSettings& settings)
{
    ScreenSaverDefaults store = ScreenSaverDefaults::defaultsForModuleWithName(kModuleName);
    return saveSettingsTo(settings, store);
}

bool saveSettingsTo(const TesmoraSettings& settings, ScreenSaverDefaults& store)
{
    if (!store.readError().empty())
        store.setObject(std::string(kSettingsVersion), kVersionKey);
    for (const IntegerSetting& setting : kIntegerSettings)
        store.setInteger(static_cast<std::int32_t>(settings.*setting.field), setting.key);
    return store.synchronize(ScreenSaverDefaults::Overwrite::ReplaceUnreadFile);
}

TesmoraSettings clampedForView(TesmoraSettings stored)
{
    for (const IntegerSetting& setting : kIntegerSettings) {
        if (setting.isChoice())
            continue;
        // The table's ranges are not negative, so the comparison is that of
        // the unsigned field: a stored -1 is above every maximum.
        std::uint32_t& value = stored.*setting.field;
        value = std::max(value, static_cast<std::uint32_t>(setting.minimum));
        value = std::min(value, static_cast<std::uint32_t>(setting.maximum));
    }
    return stored;
}

void overrideSettingsForThisRun(const SettingOverrides& overrides) { runOverrides() = overrides; }

TesmoraSettings settingsForNewView()
{
    TesmoraSettings settings = clampedForView(loadSettings());
    for (std::size_t i = 0; i < kIntegerSettings.size(); ++i)
        if (runOverrides()[i])
            settings.*kIntegerSettings[i].field = static_cast<std::uint32_t>(*runOverrides()[i]);
    return settings;
}
