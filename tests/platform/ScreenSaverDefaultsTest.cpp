// SPDX-License-Identifier: MIT
#include "ScreenSaverDefaults.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Points ScreenSaverDefaults at a temporary directory for each test. TearDown passes an empty
// directory, which the standard-location test shows falls back to the config directory taken from
// the environment.
class DefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        ScreenSaverDefaults::setStorageDirectory(directory.path().toStdString());
    }
    void TearDown() override { ScreenSaverDefaults::setStorageDirectory({}); }

    // Every test uses module "Module", whose store is Module.ini in the storage directory, as
    // path() spells out.
    static ScreenSaverDefaults open() { return ScreenSaverDefaults::defaultsForModuleWithName("Module"); }
    QString path() const { return directory.path() + "/Module.ini"; }
    // Writes raw bytes straight to the store's path, bypassing ScreenSaverDefaults. Opening a
    // QFile WriteOnly truncates it, so each call replaces the previous contents.
    void writeFile(const QByteArray& bytes)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray readFile() const
    {
        QFile file(path());
        // A missing or unopenable file reads as empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir directory;
};

TEST_F(DefaultsTest, ValuesSurviveARoundTrip)
{
    ScreenSaverDefaults store = open();
    EXPECT_EQ(store.path(), path().toStdString());
    store.setObject("Beta 1", "version");
    // Quotes, a comma, a backslash and a newline must all come back exactly as set.
    store.setObject("a \"quoted\", \\ list\n", "odd");
    store.setInteger(-1, "trailType");
    // Both ends of the 32-bit range must round-trip.
    store.setInteger(INT32_MAX, "big");
    store.setInteger(INT32_MIN, "small");
    ASSERT_TRUE(store.synchronize());

    ScreenSaverDefaults again = open();
    EXPECT_EQ(again.stringForKey("version"), std::optional<std::string>("Beta 1"));
    EXPECT_EQ(again.stringForKey("odd"), std::optional<std::string>("a \"quoted\", \\ list\n"));
    EXPECT_EQ(again.integerForKey("trailType"), -1);
    EXPECT_EQ(again.integerForKey("big"), INT32_MAX);
    EXPECT_EQ(again.integerForKey("small"), INT32_MIN);
    // A missing key reads as no string and as integer 0. A key holding text ("version") also reads
    // as integer 0.
    EXPECT_FALSE(again.stringForKey("missing").has_value());
    EXPECT_EQ(again.integerForKey("missing"), 0);
    EXPECT_EQ(again.integerForKey("version"), 0);
}

TEST_F(DefaultsTest, HandWrittenFilesAreRead)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<std::string> version;
        std::int32_t trailType;
    };
    // The first case expects a CRLF file with spaces around key and value to be read trimmed. Keys
    // outside [General] are ignored. A comma or @Variant value gives no string. The later of two
    // equal keys wins. Quoted escapes such as \x01 and \t are decoded.
    const Case cases[] = {
        {"unquoted, spaced, CRLF", "\xEF\xBB\xBF[General]\r\n  version = Beta 1 \r\ntrailType= 7\r\n", "Beta 1", 7},
        {"comments and no section", "; mine\n# too\n\nversion=\"Beta 1\"\ntrailType=-3\n", "Beta 1", -3},
        {"other sections are not ours", "[Other]\nversion=x\ntrailType=5\n[General]\ntrailType=2\n", std::nullopt, 2},
        {"a list or variant is no string", "[General]\nversion=Beta, 1\ntrailType=@Variant(1)\n", std::nullopt, 0},
        {"the last of two wins", "[General]\ntrailType=1\ntrailType=4\n", std::nullopt, 4},
        {"escapes", "[General]\nversion=\"\\x01\\x7f,\\\"\\t\"\n", "\x01\x7f,\"\t", 0},
    };
    // Each case overwrites the file and opens a fresh store, so nothing carries over from the case
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.bytes);
        ScreenSaverDefaults store = open();
        EXPECT_EQ(store.stringForKey("version"), c.version);
        EXPECT_EQ(store.integerForKey("trailType"), c.trailType);
    }
}

// The file system stamps a file by its clock tick, so two writes of the
// same length in one tick leave the same size and time behind; each read
// must still see the last write, the store's own or anyone else's.
TEST_F(DefaultsTest, ARewriteOfTheSameSizeAndTimeReadsAsWritten)
{
    // Sets the file's modification time back to the first write's. Every value of k is one digit,
    // so size and time both match the first write, as the ASSERTs check, and only the contents
    // differ.
    auto pinTime = [this](const QDateTime& time) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    };
    ScreenSaverDefaults store = open();
    store.setInteger(1, "k");
    ASSERT_TRUE(store.synchronize());
    const QDateTime written = QFileInfo(path()).lastModified();
    const qint64 size = QFileInfo(path()).size();
    EXPECT_EQ(open().integerForKey("k"), 1);

    for (std::int32_t k : {2, 3}) {
        store.setInteger(k, "k");
        ASSERT_TRUE(store.synchronize());
        pinTime(written);
        ASSERT_EQ(QFileInfo(path()).size(), size);
        EXPECT_EQ(open().integerForKey("k"), k);
    }
    // A writer other than the store, with the same size and time, must be read too.
    writeFile("[General]\nk=4\n");
    pinTime(written);
    ASSERT_EQ(QFileInfo(path()).size(), size);
    EXPECT_EQ(open().integerForKey("k"), 4);
}

TEST_F(DefaultsTest, FilesThatCannotBeReadCountAsEmpty)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The garbage case gives its length, 10, because it holds a zero byte. 99999999999 is past
    // INT32_MAX (2147483647). The last case adds 1<<20 (1048576) bytes. In every case the valid
    // trailType=1 line must not be read either: the whole file counts as empty.
    const Case cases[] = {
        {"binary garbage", QByteArray("\x00\xff\xfe[[[=\n\x01", 10)},
        {"unterminated section", QByteArray("[General\nversion=Beta 1\n")},
        {"out-of-range integer", QByteArray("[General]\ntrailType=99999999999\n")},
        {"line without a value", QByteArray("[General]\nversion=\"Beta 1\"\ntrailType 1\n")},
        {"unterminated string", QByteArray("[General]\ntrailType=1\nversion=\"Beta 1\n")},
        {"unknown escape", QByteArray("[General]\ntrailType=1\nversion=\"Beta\\q1\"\n")},
        {"text after a string", QByteArray("[General]\ntrailType=1\nversion=\"Beta\" 1\n")},
        {"larger than any store", QByteArray("[General]\ntrailType=1\nversion=\"Beta 1\"\n;")
                                      + QByteArray(1 << 20, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.bytes);
        ScreenSaverDefaults store = open();
        EXPECT_EQ(store.integerForKey("trailType"), 0);
        // The check only demands that "Beta 1" not come through; it does not pin what the store
        // reads instead.
        EXPECT_NE(store.stringForKey("version"), std::optional<std::string>("Beta 1"));
    }

    // A directory where the file should be: nothing to read, and no crash.
    QFile::remove(path());
    // A directory at the store's path gives nothing to read, and synchronize must fail.
    ASSERT_TRUE(QDir().mkdir(path()));
    ScreenSaverDefaults store = open();
    EXPECT_FALSE(store.stringForKey("version").has_value());
    store.setInteger(1, "trailType");
    EXPECT_FALSE(store.synchronize());
}

TEST_F(DefaultsTest, AFailedWriteLeavesTheOldFileWhole)
{
    ScreenSaverDefaults store = open();
    store.setInteger(5, "k");
    ASSERT_TRUE(store.synchronize());
    const QByteArray before = readFile();

    // The disk fills up mid-write (a file-size limit stands in for it, and
    // works whatever the rights of the user running the test).
    store.setObject(std::string(4096, 'x'), "long");
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 256;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written = store.synchronize();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    // On failure, the message prints the file's size.
    EXPECT_FALSE(written) << readFile().size();
    EXPECT_EQ(readFile(), before);
    EXPECT_EQ(open().integerForKey("k"), 5);
    // Hidden entries are listed too, so a leftover temporary file would show.
    EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Module.ini"});
}

TEST_F(DefaultsTest, AWriteLeavesOnlyTheFileBehind)
{
    ScreenSaverDefaults store = open();
    store.setInteger(1, "a");
    ASSERT_TRUE(store.synchronize());
    store.setInteger(2, "a");
    ASSERT_TRUE(store.synchronize());
    EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Module.ini"});
    EXPECT_EQ(open().integerForKey("a"), 2);
}

// HOME points at the temporary directory. An absolute XDG_CONFIG_HOME is used as is; a relative,
// empty or unset one falls back to HOME/.config. The result is that directory itself, with no
// subdirectory added.
TEST_F(DefaultsTest, TheStandardLocationIsTheUsersConfigDirectory)
{
    ScreenSaverDefaults::setStorageDirectory({});
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", directory.path().toUtf8());
    struct Case {
        const char* name;
        const char* config;  // XDG_CONFIG_HOME; nullptr: unset
        QString expected;
    };
    const Case cases[] = {
        {"absolute", "/somewhere/config", "/somewhere/config"},
        // Relative to wherever the program was started: invalid, ignored.
        {"relative", "rel/config", directory.path() + "/.config"},
        {"empty", "", directory.path() + "/.config"},
        {"unset", nullptr, directory.path() + "/.config"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.config)
            qputenv("XDG_CONFIG_HOME", c.config);
        else
            qunsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(ScreenSaverDefaults::storageDirectory(), c.expected.toStdString());
    }
    qunsetenv("XDG_CONFIG_HOME");
    // HOME is put back; XDG_CONFIG_HOME is left unset.
    qputenv("HOME", home);
}

// A FIFO, a device or a socket where the file should be is neither read nor
// written: opened for writing, a FIFO would wait for a reader for ever.
TEST_F(DefaultsTest, AStoreThatIsNoRegularFileIsNeverWritten)
{
    // A FIFO at the store's path. Opening the store must not block on it, and readError gives the
    // reason.
    ASSERT_EQ(::mkfifo(path().toLocal8Bit().constData(), 0600), 0);
    ScreenSaverDefaults store = open();
    EXPECT_EQ(store.readError(), "not a regular file");
    store.setInteger(3, "k");
    // Both Overwrite modes must refuse. The reason only has to appear somewhere in writeError.
    for (auto overwrite : {ScreenSaverDefaults::Overwrite::KeepUnreadFile, ScreenSaverDefaults::Overwrite::ReplaceUnreadFile}) {
        EXPECT_FALSE(store.synchronize(overwrite));
        EXPECT_NE(store.writeError().find("not a regular file"), std::string::npos) << store.writeError();
    }
    struct stat info{};
    // lstat confirms the FIFO was not replaced.
    ASSERT_EQ(::lstat(path().toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Under /dev/shm, a tmpfs: the store is made there, and a shorter file
// replaces a longer one whole.
TEST_F(DefaultsTest, AStoreUnderDevIsAFileLikeAnyOther)
{
    char pattern[] = "/dev/shm/tesmora-store-XXXXXX";
    if (!::mkdtemp(pattern))
        GTEST_SKIP() << "no /dev/shm here";
    ScreenSaverDefaults::setStorageDirectory(pattern);
    ScreenSaverDefaults store = open();
    // A second store writes "short" over 200 bytes. Reading back "short" with no read error shows
    // the longer file's tail is gone.
    store.setObject(std::string(200, 'x'), "long");
    ASSERT_TRUE(store.synchronize()) << store.writeError();
    ScreenSaverDefaults again = open();
    again.setObject("short", "long");
    ASSERT_TRUE(again.synchronize()) << again.writeError();
    EXPECT_EQ(open().stringForKey("long"), std::optional<std::string>("short"));
    EXPECT_EQ(open().readError(), "");
    QDir(QString::fromLatin1(pattern)).removeRecursively();
}

TEST_F(DefaultsTest, ACopyKeepsTheFileAsReadWithItsMode)
{
    // The hand-written file has a comment line, and the copy must keep it byte for byte, along
    // with the file's 0600 mode.
    writeFile("[General]\nversion=\"Beta 0\"\n; the user's own note\nk=7\n");
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QByteArray before = readFile();
    ScreenSaverDefaults store = open();
    EXPECT_TRUE(store.hasText());
    ASSERT_TRUE(store.keepCopy()) << store.writeError();
    // The copy sits beside the store, named with ".bak" appended.
    EXPECT_EQ(store.copyPath(), path().toStdString() + ".bak");
    QFile copy(path() + ".bak");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), before);
    struct stat info{};
    ASSERT_EQ(::stat((path() + ".bak").toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

}  // namespace
