// SPDX-License-Identifier: MIT
#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each run of the built program gets an environment built from the path of a fresh temporary
// config directory. settingsWritten looks for Tesmora.ini in that same directory, so a test can
// tell whether the run stored settings.
class HostProgramTest : public ::testing::Test {
protected:
    // Both temporary directories must exist, or every run would point at unusable paths.
    void SetUp() override { ASSERT_TRUE(config.isValid() && output.isValid()); }

    ProgramRun run(const QStringList& arguments) { return runProgram(TESMORA_BINARY, arguments, programEnvironment(config.path())); }

    bool settingsWritten() const { return QFile::exists(config.path() + "/Tesmora.ini"); }

    QTemporaryDir config;
    QTemporaryDir output;
};

// With 6 frames and --every 2, the frames kept are indices 1, 3 and 5, which are also the numbers
// in the file names. Each PNG must be 64x48, and at least one pixel across them must be non-black.
TEST_F(HostProgramTest, RecordWritesTheFramesItPromises)
{
    const QString dir = output.path() + "/frames";
    const ProgramRun r = run({"--record", dir, "--frames", "6", "--every", "2", "--size", "64x48", "--seed", "5"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("tesmora: 6 frames of 64x48, 3 pictures in " + dir.toUtf8() + "; frame step median "))
        << r.out.toStdString();
    EXPECT_EQ(QDir(dir).entryList(QDir::Files),
              (QStringList{"tesmora-000001.png", "tesmora-000003.png", "tesmora-000005.png"}));
    bool anyLit = false;
    for (const QString& name : QDir(dir).entryList(QDir::Files)) {
        const QImage image(dir + "/" + name);
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_EQ(image.width(), 64);
        EXPECT_EQ(image.height(), 48);
        // The row loop stops once a lit pixel is found. anyLit carries over, so later images are
        // only loaded and checked for size.
        for (int y = 0; y < image.height() && !anyLit; ++y)
            for (int x = 0; x < image.width(); ++x)
                anyLit = anyLit || (image.pixel(x, y) & 0xffffff) != 0;
    }
    EXPECT_TRUE(anyLit);
    EXPECT_TRUE(settingsWritten());  // the view's creation writes the defaults
}

// The counts use singular or plural words. One frame with --every 2 keeps no picture, because only
// index 1 would qualify, so the line says "0 pictures".
TEST_F(HostProgramTest, TheRecordLineCountsInWords)
{
    const struct {
        const char* frames;
        const char* every;
        const char* counted;
    } cases[] = {
        {"1", "1", "1 frame of 32x24, 1 picture in "},
        {"2", "1", "2 frames of 32x24, 2 pictures in "},
        {"1", "2", "1 frame of 32x24, 0 pictures in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counted);
        // Every case reuses one directory; only the printed line is checked.
        const QString dir = output.path() + "/count";
        const ProgramRun r = run({"--record", dir, "--frames", c.frames, "--every", c.every, "--size", "32x24"});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith("tesmora: " + QByteArray(c.counted) + dir.toUtf8() + "; ")) << r.out.toStdString();
    }
}

// Of 12 frames with --every 12, only index 11 is kept, as tesmora-000011.png. Two runs with seed
// 17 must produce byte-identical files, and seed 18 must produce a different one.
TEST_F(HostProgramTest, TheSameSeedDrawsTheSamePictures)
{
    auto picture = [&](const QString& name, const char* seed) {
        const QString dir = output.path() + "/" + name;
        const ProgramRun r = run({"--record", dir, "--frames", "12", "--every", "12", "--size", "96x64", "--seed", seed});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        QFile file(dir + "/tesmora-000011.png");
        // An unreadable file yields an empty array, which the assertion on the first run catches.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray a = picture("a", "17");
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(picture("b", "17"), a);
    EXPECT_NE(picture("c", "18"), a);
}

// Each invalid command line must exit with status 2, print one message line, and leave no
// Tesmora.ini. Since creating the view writes the defaults, this shows the error comes before any
// view exists.
TEST_F(HostProgramTest, BadInputEndsWithOneLineAndStatusTwo)
{
    const QStringList cases[] = {
        {"--bogus"},
        {"--seed", "x"},
        {"--size", "0x0"},
        {"--size", "99999x2"},
        {"--record", output.path(), "--frames", "-3"},
        {"-window-id", "0xnothex"},
        {"--fullscreen", "--root"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ProgramRun r = run(arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(isOneMessageLine(r.err)) << r.err.toStdString();
        EXPECT_FALSE(settingsWritten());
    }
}

TEST_F(HostProgramTest, HelpListsTheModes)
{
    const ProgramRun r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    // The help must name every mode and the options that shape a recording.
    for (const char* option : {"--fullscreen", "-root", "-window-id", "XSCREENSAVER_WINDOW", "--record", "--frames",
                               "--size", "--every", "--seed", "--configure"})
        EXPECT_NE(r.out.indexOf(option), -1) << option;
}

}  // namespace
