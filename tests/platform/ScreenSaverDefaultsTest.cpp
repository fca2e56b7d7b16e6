#include "ScreenSaverDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

class DefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        ScreenSaverDefaults::setStorageDirectory(directory.path().toStdString());
    }
    void TearDown() override { ScreenSaverDefaults::setStorageDirectory({}); }

    static ScreenSaverDefaults open() { return ScreenSaverDefaults::defaultsForModuleWithName("Module"); }
    QString path() const { return directory.path() + "/Module.ini"; }
    void writeFile(const QByteArray& bytes)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray readFile() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir directory;
};

TEST_F(DefaultsTest, ValuesSurviveARoundTrip)
{
    ScreenSaverDefaults store = open();
    EXPECT_EQ(store.path(), path().toStdString());
    store.setObject("Beta 1", "version");
    store.setObject("a \"quoted\", \\ list\n", "odd");
    store.setInteger(-1, "trailType");
    store.setInteger(INT32_MAX, "big");
    store.setInteger(INT32_MIN, "small");
    ASSERT_TRUE(store.synchronize());

    ScreenSaverDefaults again = open();
    EXPECT_EQ(again.stringForKey("version"), std::optional<std::string>("Beta 1"));
    EXPECT_EQ(again.stringForKey("odd"), std::optional<std::string>("a \"quoted\", \\ list\n"));
    EXPECT_EQ(again.integerForKey("trailType"), -1);
    EXPECT_EQ(again.integerForKey("big"), INT32_MAX);
    EXPECT_EQ(again.integerForKey("small"), INT32_MIN);
    EXPECT_FALSE(again.stringForKey("missing").has_value());
    EXPECT_EQ(again.integerForKey("missing"), 0);
    EXPECT_EQ(again.integerForKey("version"), 0);
}

TEST_F(DefaultsTest, FilesThatCannotBeReadCountAsEmpty)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"binary garbage", QByteArray("\x00\xff\xfe[[[=\n\x01", 10)},
        {"unterminated section", QByteArray("[General\nversion=Beta 1\n")},
        {"out-of-range integer", QByteArray("[General]\ntrailType=99999999999\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.bytes);
        ScreenSaverDefaults store = open();
        EXPECT_EQ(store.integerForKey("trailType"), 0);
        EXPECT_NE(store.stringForKey("version"), std::optional<std::string>("Beta 1"));
    }

    // A directory where the file should be: nothing to read, and no crash.
    QFile::remove(path());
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

    EXPECT_FALSE(written) << readFile().size();
    EXPECT_EQ(readFile(), before);
    EXPECT_EQ(open().integerForKey("k"), 5);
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

TEST_F(DefaultsTest, TheStandardLocationIsTheUsersConfigDirectory)
{
    ScreenSaverDefaults::setStorageDirectory({});
    qputenv("XDG_CONFIG_HOME", directory.path().toUtf8() + "/config");
    EXPECT_EQ(ScreenSaverDefaults::storageDirectory(), (directory.path() + "/config").toStdString());
    qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
