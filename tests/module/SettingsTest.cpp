// SPDX-License-Identifier: MIT
#include "ModuleFixture.h"
#include "TesmoraSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <optional>

namespace {

// TearDown clears the run's overrides before the base class resets the storage directory, so
// overrides set in one test do not reach views made in the next.
class SettingsTest : public ModuleTest {
protected:
    void TearDown() override
    {
        overrideSettingsForThisRun({});
        ModuleTest::TearDown();
    }
};

// stored holds trailType, trailLength, pathType and k, in that order; loaded is what loadSettings
// must return; rewritten says whether the store must hold the defaults afterwards.
struct StoredCase {
    const char* name;
    const char* version;  // nullptr: no settings at all
    std::int32_t stored[4];
    std::uint32_t loaded[4];
    bool rewritten;
};

// The version compare is exact, so "beta 1" resets like "Beta 0". A stored -1 is read as the
// unsigned 4294967295, with the same 32 bits.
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
        // Each case starts from a removed file, so that no case sees what the one before it wrote.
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
        // After any load the store names "Beta 1", even when it began empty, because the gate
        // writes the version it checked for.
        EXPECT_EQ(after.stringForKey("version"), std::optional<std::string>("Beta 1"));
        // The test relies on kIntegerSettings listing the keys in the order of stored. Rewritten
        // cases must hold the defaults; the others keep their stored values untouched.
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(after.integerForKey(kIntegerSettings[i].key),
                      c.rewritten ? kIntegerSettings[i].defaultValue : c.stored[i]);
    }
}

// The store file's bytes and mode, to show that nothing touched it.
struct FileState {
    QByteArray bytes;
    mode_t mode = 0;
    // Equality compares both the bytes and the mode.
    bool operator==(const FileState&) const = default;
};

// A missing file gives empty bytes and mode 0, so two missing files compare equal. stat follows a
// symlink and reports its target's mode.
FileState stateOf(const std::string& path)
{
    FileState state;
    struct stat info{};
    if (::stat(path.c_str(), &info) == 0)
        state.mode = info.st_mode;
    QFile file(QString::fromStdString(path));
    if (file.open(QIODevice::ReadOnly))
        state.bytes = file.readAll();
    return state;
}

// chmod runs after the write, so the mode is exactly the one asked for, whatever the umask. An
// ASSERT failing here only leaves this helper; the calling test goes on.
void writeFile(const std::string& path, const QByteArray& bytes, mode_t mode)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// The values an empty or reset store loads, in the order of valuesOf.
const std::array<std::uint32_t, 4> kDefaults{1, 20, 0, 2};

std::array<std::uint32_t, 4> valuesOf(const TesmoraSettings& s) { return {s.trailType, s.trailLength, s.pathType, s.k}; }

// The gate resets a store of another layout, all four values together; what
// the user had must stay beside it, and the user must hear of it.
TEST_F(SettingsTest, TheVersionGateKeepsTheFileItResetsAndSaysSo)
{
    const std::string path = store().path();
    // The kept copy sits beside the store under the same name plus ".bak".
    const std::string copy = path + ".bak";
    struct Case {
        const char* name;
        const char* bytes;  // nullptr: no file
        // said is the tail of the message, and the copy's path follows it.
        const char* said;   // what stderr says after "the settings in PATH ", nullptr: nothing
    };
    const Case cases[] = {
        {"another version", "[General]\nversion=\"Beta 0\"\ntrailType=0\nk=9\n",
         "hold version \"Beta 0\", not \"Beta 1\"; the defaults replace them, and the old file is kept as "},
        {"no version", "; mine\n[General]\ntrailType=0\n",
         "hold no version, not \"Beta 1\"; the defaults replace them, and the old file is kept as "},
        {"the current version", "[General]\nversion=\"Beta 1\"\ntrailType=0\n", nullptr},
        {"no file at all", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QString::fromStdString(path));
        // The copy is removed too, so that one left by the previous case is not taken for a new
        // one.
        QFile::remove(QString::fromStdString(copy));
        if (c.bytes)
            writeFile(path, c.bytes, 0600);
        // The capture must be ended by GetCapturedStderr before another capture starts.
        testing::internal::CaptureStderr();
        loadSettings();
        const std::string said = testing::internal::GetCapturedStderr();
        // The current version and a missing file are not reset, so nothing is said and no copy
        // appears.
        if (!c.said) {
            EXPECT_EQ(said, "");
            EXPECT_FALSE(QFile::exists(QString::fromStdString(copy)));
            continue;
        }
        EXPECT_EQ(said, "tesmora: the settings in " + path + " " + c.said + copy + "\n");
        // The copy must be a regular file with the old bytes and the old 0600 mode.
        EXPECT_EQ(stateOf(copy), (FileState{c.bytes, S_IFREG | 0600}));
        // The rewritten store now loads the defaults by itself.
        EXPECT_EQ(valuesOf(loadSettings()), kDefaults);
    }

    // Where no copy can be kept, nothing is reset: the file stays as it is
    // and this run has the defaults.
    writeFile(path, "[General]\nversion=\"Beta 0\"\nk=9\n", 0600);
    QFile::remove(QString::fromStdString(copy));
    // A directory at the copy's path makes keeping a copy fail, with strerror's "Is a directory".
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(copy)));
    const FileState before = stateOf(path);
    testing::internal::CaptureStderr();
    EXPECT_EQ(valuesOf(loadSettings()), kDefaults);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "tesmora: the settings in " + path + " hold version \"Beta 0\", not \"Beta 1\"; cannot keep a copy in " +
                        copy + " (Is a directory), so running with the defaults and leaving the file as it is\n");
    EXPECT_EQ(stateOf(path), before);
}

TEST_F(SettingsTest, AStoreThatCannotBeReadRunsTheDefaultsAndOnlyAnExplicitSaveReplacesIt)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"binary garbage", QByteArray("\x00\xff[[[\nversion\n=\"unterminated\n\x01\x02", 32)},
        {"a typo in a hand-edited file", "[General]\nversion=\"Beta 1\"\ntrailType=0\ntrailLength 40\n"},
        {"larger than any settings file", "[General]\nversion=\"Beta 1\"\n;" + QByteArray(1 << 20, 'x')},
    };
    const std::string path = store().path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.bytes, 0640);
        const FileState before = stateOf(path);
        // The store itself must report each case as unreadable.
        EXPECT_FALSE(store().readError().empty());

        EXPECT_EQ(valuesOf(loadSettings()), kDefaults);
        EXPECT_EQ(valuesOf(settingsForNewView()), kDefaults);
        auto view = makeView(64, 48);
        EXPECT_EQ(valuesOf(*view), kDefaults);
        // None of the three ways of getting settings may write to the unreadable file.
        EXPECT_EQ(stateOf(path), before);

        // The user's OK: the file is replaced, keeps its mode, and says
        // which layout it holds, so that the next start keeps the values.
        TesmoraSettings chosen;
        chosen.trailType = 0;
        chosen.trailLength = 7;
        chosen.pathType = 1;
        chosen.k = 3;
        // Only this explicit save may replace the file, and it must keep the 0640 mode.
        ASSERT_TRUE(saveSettings(chosen));
        EXPECT_EQ(stateOf(path).mode, before.mode);
        EXPECT_EQ(valuesOf(loadSettings()), valuesOf(chosen));
    }
}

// Only a user without the right to bypass file permissions meets a file it
// may not read; the test becomes one for the part it checks.
template <class Check> int asUserWithoutOverride(const std::string& directory, Check check)
{
    if (::geteuid() != 0)
        return check();
    constexpr uid_t kNobody = 65534;
    // The directory goes to the same user, so a write by the code under test could succeed and
    // would then be seen.
    if (::chown(directory.c_str(), kNobody, kNobody) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(125);
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SettingsTest, AStoreWithoutReadPermissionIsNeverOverwrittenByAStart)
{
    const std::string path = store().path();
    writeFile(path, "[General]\nversion=\"Beta 1\"\ntrailType=0\ntrailLength=40\n", 0000);
    if (::geteuid() == 0) {
        // As root, the file goes to the same unprivileged user; even as its owner, mode 0000
        // leaves it unreadable.
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    const FileState before = stateOf(path);
    // The child cannot read the contents, so inode, mode and modification time stand in for them.
    // A replacement by rename changes the inode, and a write changes the time.
    struct stat was{};
    ASSERT_EQ(::stat(path.c_str(), &was), 0);
    // 0 the defaults and the file kept; 1 settings read after all; 2 a
    // value other than the defaults; 3 the file was written.
    const int result = asUserWithoutOverride(directory.path().toStdString(), [&] {
        // A user that can still read a mode-000 file cannot exercise the path under test.
        if (::access(path.c_str(), R_OK) == 0)
            return 1;
        if (valuesOf(loadSettings()) != kDefaults || valuesOf(settingsForNewView()) != kDefaults)
            return 2;
        // The contents are compared below by the test's own user.
        struct stat now{};
        const bool same = ::stat(path.c_str(), &now) == 0 && now.st_ino == was.st_ino && now.st_mode == was.st_mode &&
                          now.st_mtim.tv_nsec == was.st_mtim.tv_nsec && now.st_mtim.tv_sec == was.st_mtim.tv_sec;
        return same ? 0 : 3;
    });
    if (result == 1)
        GTEST_SKIP() << "this user reads a file of mode 000; nothing to check";
    // 125 is the child's exit code when dropping to the unprivileged user fails.
    ASSERT_NE(result, 125) << "cannot become the user nobody";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(stateOf(path), before);
}

TEST_F(SettingsTest, ASymlinkedStoreKeepsItsLinkAndTheTargetItsMode)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const std::string target = elsewhere.filePath(QStringLiteral("mine.ini")).toStdString();
    const std::string link = store().path();
    writeFile(target, "[General]\nversion=\"Beta 0\"\ntrailType=0\n", 0600);
    // The store's own path becomes a link to a file in another directory.
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);

    struct Step {
        const char* what;
        bool (*act)();
        std::array<std::uint32_t, 4> loaded;
    };
    // The steps run in order: the save writes no version and relies on the "Beta 1" that the first
    // step wrote.
    const Step steps[] = {
        {"the version gate rewrites an old layout", [] { return valuesOf(loadSettings()) == kDefaults; }, kDefaults},
        {"an explicit save",
         [] {
             TesmoraSettings s;
             s.k = 9;
             return saveSettings(s);
         },
         {1, 20, 0, 9}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_TRUE(step.act());
        struct stat info{};
        // lstat looks at the link itself, which must still be a link and not a regular file
        // written over it.
        ASSERT_EQ(::lstat(link.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        // Masking with 07777 keeps only the permission bits of the target.
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(valuesOf(loadSettings()), step.loaded);
        // No temporary or backup file may be left beside the target.
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"mine.ini"});
    }
}

// Length is clamped as unsigned into 1..1000, and k above 20 becomes 20. For example, a stored -1
// is 4294967295 and becomes 1000. INT32_MIN as k is 2147483648 and becomes 20, while 0 stays 0.
TEST_F(SettingsTest, AViewRunsStoredNumbersWithinTheSheetsRangesAndTheStoreKeepsThem)
{
    struct Case {
        std::int32_t trailLength, k;
        std::uint32_t viewLength, viewK;
    };
    // Ring memory is 8 bytes a slot: 1000 frames of 8192 slots, 64 MB, at
    // most, where 524287 frames would ask for 34 GB.
    const Case cases[] = {
        {0, 0, 1, 0},        {1, 20, 1, 20},          {1000, 21, 1000, 20},       {1001, -1, 1000, 20},
        {524287, 7, 1000, 7}, {INT32_MAX, 1, 1000, 1}, {-1, INT32_MIN, 1000, 20}, {INT32_MIN, 3, 1000, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored length " << c.trailLength << ", k " << c.k);
        storeSettings("Beta 1", 0, c.trailLength, 7, c.k);
        const FileState before = stateOf(store().path());
        // The store reads what is there.
        const TesmoraSettings stored = loadSettings();
        EXPECT_EQ(stored.trailLength, static_cast<std::uint32_t>(c.trailLength));
        EXPECT_EQ(stored.k, static_cast<std::uint32_t>(c.k));

        auto view = makeView(64, 48);
        EXPECT_EQ(valuesOf(*view), (std::array<std::uint32_t, 4>{0, c.viewLength, 7, c.viewK}));
        // The ring is sized from the clamped length, so a huge stored length never reaches the
        // allocation.
        EXPECT_EQ(view->fractal->ptbufMax, c.viewLength * Julia::kSlotsPerFrame);
        // Clamping changes only the view's copy; the store keeps the stored numbers.
        EXPECT_EQ(stateOf(store().path()), before);
    }
    // The types keep their stored meaning: no erasing, c standing still.
    storeSettings("Beta 1", -1, 20, 2, 2);
    EXPECT_EQ(valuesOf(*makeView(64, 48)), (std::array<std::uint32_t, 4>{4294967295u, 20, 2, 2}));
}

TEST_F(SettingsTest, OverridesForARunReachEveryNewViewAndNeverTheStore)
{
    storeSettings("Beta 1", 1, 20, 0, 2);
    const FileState before = stateOf(store().path());
    struct Case {
        // Fields follow the order trailType, trailLength, pathType, k. A nullopt keeps the stored
        // value, and an empty set clears every override.
        SettingOverrides overrides;
        std::array<std::uint32_t, 4> view;
    };
    const Case cases[] = {
        {{0, 5, 1, 3}, {0, 5, 1, 3}},
        {{std::nullopt, 1000, std::nullopt, 0}, {1, 1000, 0, 0}},
        {{}, {1, 20, 0, 2}},
    };
    for (const Case& c : cases) {
        overrideSettingsForThisRun(c.overrides);
        // Two views, as for two screens, must each see the same overrides.
        for (int screen = 0; screen < 2; ++screen)
            EXPECT_EQ(valuesOf(*makeView(64, 48)), c.view);
        EXPECT_EQ(stateOf(store().path()), before);
    }
}

TEST_F(SettingsTest, SaveWritesTheFourIntegersAndNeverTheVersion)
{
    TesmoraSettings settings;
    settings.trailType = 0;
    settings.trailLength = 7;
    settings.pathType = 1;
    // 4294967295 is stored as the signed -1, which the read below checks.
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
    // Saving leaves an existing version as it stands.
    ASSERT_TRUE(saveSettings(settings));
    EXPECT_EQ(store().stringForKey("version"), std::optional<std::string>("Beta 0"));
}

}  // namespace
