// SPDX-License-Identifier: MIT
// The settings options of the tesmora program: they change the run, never
// the store.
#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets two fresh temporary directories: one passed to the program as its configuration
// home, one that holds the recordings.
class SettingOptionsProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(config.isValid() && output.isValid()); }

    // No display: --record needs none, and bad options end before one is
    // looked for.
    ProgramRun run(const QStringList& arguments)
    {
        // The config directory goes into the program's environment, so each run sees only the
        // store the test wrote there.
        return runProgram(TESMORA_BINARY, arguments, programEnvironment(config.path()));
    }

    // The store is Tesmora.ini inside that config directory, so a test starts with no store at
    // all.
    QString storePath() const { return config.filePath(QStringLiteral("Tesmora.ini")); }
    void writeStore(const QByteArray& text)
    {
        QFile file(storePath());
        // Truncate makes a shorter store replace a longer one without leaving its tail; a failed
        // open fails the test but returns only from this helper.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QByteArray readStore() const
    {
        QFile file(storePath());
        // "(none)" tells a missing store apart from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    // The last picture of a short recording.
    QByteArray picture(const QString& name, const QStringList& settings)
    {
        const QString dir = output.filePath(name);
        // A fixed seed and size make two runs with the same settings give the same picture. Eight
        // frames are numbered 000000 to 000007, so the file read below is the last one.
        const ProgramRun r = run(QStringList{"--record", dir, "--frames", "8", "--every", "8", "--size", "96x64", "--seed",
                                      "3"} + settings);
        // The check does not stop the test; a missing picture reads as an empty array.
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        QFile file(dir + "/tesmora-000007.png");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir config;
    QTemporaryDir output;
};

TEST_F(SettingOptionsProgramTest, OptionsRunTheirSettingsAndLeaveTheStoreAsItWas)
{
    const QByteArray stored = "[General]\nversion=\"Beta 1\"\ntrailType=0\ntrailLength=5\npathType=1\nk=3\n";
    writeStore(stored);
    const QByteArray fromStore = picture("store", {});
    ASSERT_FALSE(fromStore.isEmpty());

    // Every key except version differs from the first store, so the picture must change.
    const QByteArray defaults = "[General]\nversion=\"Beta 1\"\ntrailType=1\ntrailLength=20\npathType=0\nk=2\n";
    writeStore(defaults);
    EXPECT_NE(picture("defaults", {}), fromStore);
    // Matching the first store's picture shows that these options stand for trailType=0,
    // trailLength=5, pathType=1 and k=3, with one or two dashes and with or without "=".
    EXPECT_EQ(picture("options", {"--trail-type", "erased", "-trail-length", "5", "--path=rose", "-petals", "3"}),
              fromStore);
    // Options not given keep the stored values.
    writeStore("[General]\nversion=\"Beta 1\"\ntrailType=0\ntrailLength=5\npathType=0\nk=3\n");
    // This store differs from the first only in pathType, so --path rose alone must restore that
    // picture.
    EXPECT_EQ(picture("some options", {"--path", "rose"}), fromStore);
    EXPECT_EQ(readStore(), "[General]\nversion=\"Beta 1\"\ntrailType=0\ntrailLength=5\npathType=0\nk=3\n");
}

TEST_F(SettingOptionsProgramTest, BadValuesEndWithOneLineAndStatusTwo)
{
    // Each case must be refused: an unknown name, a number out of range or not a number, or
    // --configure given with a setting.
    const QStringList cases[] = {
        {"--trail-type", "solid"}, {"-trail-length", "0"}, {"--trail-length", "1001"}, {"--path", "line"},
        {"-petals", "-1"},         {"--delay", "x"},       {"--configure", "--petals", "2"},
        {"--fullscreen=no"},       {"-window-id", "0x20000000"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ProgramRun r = run(arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.startsWith("tesmora: ")) << r.err.toStdString();
        // One newline means the message is a single line.
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        // A refused run writes no store, and this test's config directory started empty.
        EXPECT_EQ(readStore(), "(none)");
    }
    const ProgramRun version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // The message is joined to TESMORA_VERSION at compile time, so the macro must be a string
    // literal.
    EXPECT_EQ(version.out, "tesmora " TESMORA_VERSION "\nMIT licence: you may use, copy, change and pass it on freely; "
                           "it comes with no warranty.\n");
}

}  // namespace
