// SPDX-License-Identifier: MIT
#include "ModuleFixture.h"
#include "TesmoraSettings.h"

#include <QFile>

#include <optional>

namespace {

using SettingsTest = ModuleTest;

struct StoredCase {
    const char* name;
    const char* version;  // nullptr: no settings at all
    std::int32_t stored[4];
    std::uint32_t loaded[4];
    bool rewritten;
};

const StoredCase kStoredCases[] = {
    {"empty store gets the defaults", nullptr, {0, 0, 0, 0}, {1, 20, 0, 2}, true},
    {"current version keeps odd values", "Beta 1", {7, 0, 5, 99}, {7, 0, 5, 99}, false},
    {"other version loses all four", "Beta 0", {0, 3, 1, 5}, {1, 20, 0, 2}, true},
    {"version differs only in case", "beta 1", {0, 3, 1, 5}, {1, 20, 0, 2}, true},
    {"-1 arrives bit for bit", "Beta 1", {-1, -1, -1, -1}, {4294967295u, 4294967295u, 4294967295u, 4294967295u},
     false},
};

TEST_F(SettingsTest, VersionGate)
{
    for (const StoredCase& c : kStoredCases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QString::fromStdString(store().path()));
        if (c.version)
            storeSettings(c.version, c.stored[0], c.stored[1], c.stored[2], c.stored[3]);

        const TesmoraSettings loaded = loadSettings();
        EXPECT_EQ(loaded.trailType, c.loaded[0]);
        EXPECT_EQ(loaded.trailLength, c.loaded[1]);
        EXPECT_EQ(loaded.pathType, c.loaded[2]);
        EXPECT_EQ(loaded.k, c.loaded[3]);

        // What the gate wrote is on disk for the next view.
        ScreenSaverDefaults after = store();
        EXPECT_EQ(after.stringForKey("version"), std::optional<std::string>("Beta 1"));
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(after.integerForKey(kIntegerSettings[i].key),
                      c.rewritten ? kIntegerSettings[i].defaultValue : c.stored[i]);
    }
}

TEST_F(SettingsTest, AFileThatCannotBeParsedCountsAsNoSettings)
{
    QFile file(QString::fromStdString(store().path()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x00\xff[[[\nversion\n=\"unterminated\n\x01\x02", 32);
    file.close();

    const TesmoraSettings loaded = loadSettings();
    EXPECT_EQ(loaded.trailType, 1u);
    EXPECT_EQ(loaded.trailLength, 20u);
    EXPECT_EQ(loaded.pathType, 0u);
    EXPECT_EQ(loaded.k, 2u);
    EXPECT_EQ(store().stringForKey("version"), std::optional<std::string>("Beta 1"));
}

TEST_F(SettingsTest, SaveWritesTheFourIntegersAndNeverTheVersion)
{
    TesmoraSettings settings;
    settings.trailType = 0;
    settings.trailLength = 7;
    settings.pathType = 1;
    settings.k = 4294967295u;
    ASSERT_TRUE(saveSettings(settings));

    ScreenSaverDefaults after = store();
    EXPECT_FALSE(after.stringForKey("version").has_value());
    EXPECT_EQ(after.integerForKey("trailType"), 0);
    EXPECT_EQ(after.integerForKey("trailLength"), 7);
    EXPECT_EQ(after.integerForKey("pathType"), 1);
    EXPECT_EQ(after.integerForKey("k"), -1);

    // An old layout stays marked as old: the next load resets it.
    storeSettings("Beta 0", 2, 2, 2, 2);
    ASSERT_TRUE(saveSettings(settings));
    EXPECT_EQ(store().stringForKey("version"), std::optional<std::string>("Beta 0"));
}

}  // namespace
