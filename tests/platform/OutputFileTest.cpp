// SPDX-License-Identifier: MIT
#include "OutputFile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tesmora-output-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    std::string at(const std::string& name) const { return dir + "/" + name; }

    static void put(const std::string& path, const std::string& bytes) { std::ofstream(path) << bytes; }
    static std::string get(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Every name in the directory, hidden ones included: a temporary file
    // left behind shows here.
    std::set<std::string> names() const
    {
        std::set<std::string> found;
        DIR* d = ::opendir(dir.c_str());
        while (dirent* entry = ::readdir(d))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                found.insert(entry->d_name);
        ::closedir(d);
        return found;
    }
    static unsigned modeOf(const std::string& path)
    {
        struct stat info{};
        ::stat(path.c_str(), &info);
        return info.st_mode & 07777u;
    }

    std::string dir;
};

TEST_F(OutputFileTest, TheOldFileStaysUntilCommitAndTheNewOneAppearsWhole)
{
    put(at("out.png"), "old");
    OutputFile file;
    ASSERT_TRUE(file.open(at("out.png"))) << file.error();
    ASSERT_TRUE(file.write("new "));
    ASSERT_TRUE(file.write("bytes"));
    EXPECT_EQ(get(at("out.png")), "old");
    ASSERT_TRUE(file.commit()) << file.error();
    EXPECT_EQ(get(at("out.png")), "new bytes");
    EXPECT_EQ(names(), std::set<std::string>{"out.png"});
}

TEST_F(OutputFileTest, DroppedOrDiscardedOutputsLeaveNothingBehind)
{
    put(at("kept"), "old");
    {
        OutputFile file;
        ASSERT_TRUE(file.open(at("kept")));
        ASSERT_TRUE(file.write("half"));
    }
    OutputFile discarded;
    ASSERT_TRUE(discarded.open(at("never")));
    ASSERT_TRUE(discarded.write("half"));
    discarded.discard();
    EXPECT_FALSE(discarded.commit());
    EXPECT_EQ(get(at("kept")), "old");
    EXPECT_EQ(names(), std::set<std::string>{"kept"});
}

TEST_F(OutputFileTest, ALinkIsKeptAndItsTargetReplacedWithItsMode)
{
    ::mkdir(at("real").c_str(), 0755);
    put(at("real/settings.ini"), "old");
    ::chmod(at("real/settings.ini").c_str(), 0600);
    ASSERT_EQ(::symlink("real/settings.ini", at("link.ini").c_str()), 0);

    std::string error;
    ASSERT_TRUE(writeFileAtomically(at("link.ini"), "new", &error)) << error;
    struct stat info{};
    ASSERT_EQ(::lstat(at("link.ini").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(get(at("real/settings.ini")), "new");
    EXPECT_EQ(modeOf(at("real/settings.ini")), 0600u);
}

TEST_F(OutputFileTest, ANewFileGetsTheModeTheUmaskAllows)
{
    const mode_t old = ::umask(027);
    ASSERT_TRUE(writeFileAtomically(at("new"), "x"));
    ::umask(old);
    EXPECT_EQ(modeOf(at("new")), 0640u);
}

TEST_F(OutputFileTest, RefusalsNameTheSystemsReason)
{
    ::mkdir(at("adir").c_str(), 0755);
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {at("missing/out.png"), "No such file or directory"},
        {at("adir"), "Is a directory"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(writeFileAtomically(c.path, "x", &error)) << c.path;
        EXPECT_EQ(error, c.reason) << c.path;
    }
    // A device is written in place, never replaced: /dev/full stays a device.
    std::string error;
    EXPECT_FALSE(writeFileAtomically("/dev/full", "x", &error));
    EXPECT_EQ(error, "No space left on device");
    struct stat info{};
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST_F(OutputFileTest, AFileSizeLimitFailsTheWriteAndKeepsTheOldFile)
{
    put(at("big"), "old");
    removeOutputsOnSignals();  // ignores SIGXFSZ, so the write reports instead
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    OutputFile file;
    const bool opened = file.open(at("big"));
    const std::string bytes(10000, 'x');
    const bool wrote = opened && file.write(bytes.data(), bytes.size());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(file.error(), "File too large");
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(get(at("big")), "old");
    EXPECT_EQ(names(), std::set<std::string>{"big"});
}

TEST_F(OutputFileTest, ASignalMidWriteRemovesTheTemporaryFileAndEndsWith128PlusItsNumber)
{
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        put(at("out"), "old");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            removeOutputsOnSignals();
            OutputFile file;
            if (!file.open(at("out")) || !file.write("half"))
                ::_exit(99);
            ::raise(signalNumber);
            ::_exit(98);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << signalNumber;
        EXPECT_EQ(WEXITSTATUS(status), 128 + signalNumber);
        EXPECT_EQ(get(at("out")), "old");
        EXPECT_EQ(names(), std::set<std::string>{"out"}) << signalNumber;
    }
}

}  // namespace
