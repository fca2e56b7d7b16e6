// SPDX-License-Identifier: MIT
#include "TesmoraSettings.h"

#include "ScreenSaverDefaults.h"

TesmoraSettings loadSettings()
{
    ScreenSaverDefaults store = ScreenSaverDefaults::defaultsForModuleWithName(kModuleName);
    return loadSettingsFrom(store);
}

TesmoraSettings loadSettingsFrom(ScreenSaverDefaults& store)
{
    const auto version = store.stringForKey(kVersionKey);
    if (!version || *version != kSettingsVersion) {
        store.setObject(std::string(kSettingsVersion), kVersionKey);
        for (const IntegerSetting& setting : kIntegerSettings)
            store.setInteger(setting.defaultValue, setting.key);
        store.synchronize();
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
    for (const IntegerSetting& setting : kIntegerSettings)
        store.setInteger(static_cast<std::int32_t>(settings.*setting.field), setting.key);
    return store.synchronize();
}
