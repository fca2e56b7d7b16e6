// SPDX-License-Identifier: MIT
#include "EndingSignals.h"
#include "OutputFile.h"
#include "ScratchFiles.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// Gives each test an empty scratch directory and small file helpers. names() counts hidden entries
// too, so a temporary file that outlives a commit, a discard or a failure makes the name-set
// checks fail.
class OutputFileTest : public ::testing::Test {
protected:
    // Every path the tests use is built inside the scratch directory, so nothing can run if the
    // directory could not be made.
    void SetUp() override { ASSERT_TRUE(scratch.valid()); }

    // Joins a name onto the scratch directory. Subpaths such as "real/settings.ini" go through it
    // as well.
    std::string at(const std::string& name) const { return scratch.at(name); }
    static void put(const std::string& path, const std::string& bytes) { putFile(path, bytes); }
    static std::string get(const std::string& path) { return fileText(path); }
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
    // Masks with 07777 to keep only the permission and set-id bits and drop the file-type bits, so
    // a result compares directly with 0600. If stat fails, info stays zeroed and the result is 0.
    static unsigned modeOf(const std::string& path)
    {
        struct stat info{};
        ::stat(path.c_str(), &info);
        return info.st_mode & 07777u;
    }

    // dir below refers into scratch, so scratch must be declared first. Members are initialised in
    // declaration order, and dir would otherwise bind to an object not yet built.
    ScratchDirectory scratch{"tesmora-output"};
    const std::string& dir = scratch.path();
};

// The old bytes are still read back after both writes, so nothing reaches out.png before commit.
// After commit the directory holds only out.png, so no side file is left.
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

// The first OutputFile is destroyed without a commit. The second is discarded, after which commit
// must fail. Neither may leave "never" or any other name behind, and "kept" keeps its old bytes.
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

// Writing through link.ini must replace the link's target, not the link. lstat checks that
// link.ini is still a symbolic link, and the target's 0600 mode must carry over to the new file.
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
    // The expected 0640 is 0666 with the 027 bits cleared. The umask is put back before the mode
    // is checked.
    const mode_t old = ::umask(027);
    ASSERT_TRUE(writeFileAtomically(at("new"), "x"));
    ::umask(old);
    EXPECT_EQ(modeOf(at("new")), 0640u);
}

TEST_F(OutputFileTest, RefusalsNameTheSystemsReason)
{
    ::mkdir(at("adir").c_str(), 0755);
    // A relative link named "loop" that points at itself, so resolving it fails with too many
    // levels of links.
    ASSERT_EQ(::symlink("loop", at("loop").c_str()), 0);
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    put(at("plain"), "x");
    // Each case pairs a path and what it accepts with the exact text that error must hold. The
    // first four are the system's own strerror texts for ENOENT, ENOTDIR, EISDIR and ELOOP.
    const struct {
        std::string path;
        OutputFile::Accept accept;
        std::string reason;
    } cases[] = {
        {at("missing/out.png"), OutputFile::Accept::AnyFile, "No such file or directory"},
        {at("plain/out.png"), OutputFile::Accept::AnyFile, "Not a directory"},
        {at("adir"), OutputFile::Accept::AnyFile, "Is a directory"},
        {at("loop"), OutputFile::Accept::AnyFile, "Too many levels of symbolic links"},
        // No reader ever comes to this FIFO: refused at once, not waited on.
        {at("fifo"), OutputFile::Accept::RegularFile, "not a regular file"},
        {"/dev/null", OutputFile::Accept::RegularFile, "not a regular file"},
    };
    // Every case must be refused, with error set to exactly its reason.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(writeFileAtomically(c.path, "x", &error, c.accept)) << c.path;
        EXPECT_EQ(error, c.reason) << c.path;
    }
    // Each refused name is what it was: the loop no file, the FIFO a FIFO.
    struct stat info{};
    ASSERT_EQ(::lstat(at("loop").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::lstat(at("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // No new name, temporary or otherwise, may appear beside the four made above.
    EXPECT_EQ(names(), (std::set<std::string>{"adir", "fifo", "loop", "plain"}));
    // A device is written in place, never replaced: /dev/full stays a device.
    std::string error;
    // /dev/full opens but fails every write with ENOSPC. With the default Accept, the refusal is
    // expected to come from that write, and the node stays a character device.
    EXPECT_FALSE(writeFileAtomically("/dev/full", "x", &error));
    EXPECT_EQ(error, "No space left on device");
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// A soft RLIMIT_FSIZE of 4096 bytes makes a 10000-byte write fail with EFBIG, whose text is "File
// too large".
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
    // open and write are kept in flags instead of being asserted, so the limit is put back before
    // any assertion can return from the test.
    const bool opened = file.open(at("big"));
    const std::string bytes(10000, 'x');
    const bool wrote = opened && file.write(bytes.data(), bytes.size());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(wrote);
    // After the failed write, error() still holds its reason, commit refuses, and the directory is
    // as it was.
    EXPECT_EQ(file.error(), "File too large");
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(get(at("big")), "old");
    EXPECT_EQ(names(), std::set<std::string>{"big"});
}

// For each ending signal, a child opens out, writes half and raises the signal. A handled signal
// must exit with 128 plus its number, so a handled signal 15 would give status 143. Any other
// signal must kill the child. Either way out keeps "old" and nothing else is left.
TEST_F(OutputFileTest, ASignalMidWriteLeavesTheOldFileAndNothingElse)
{
    for (const auto& [signalNumber, handled] : kEndingSignals) {
        SCOPED_TRACE(strsignal(signalNumber));
        put(at("out"), "old");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves only through _exit, so the forked copy of the test runner runs no
        // atexit handlers. Status 99 means open or write failed; 98 means raise returned. Neither
        // matches what the parent expects.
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
        if (handled) {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 128 + signalNumber);
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), signalNumber);
        }
        EXPECT_EQ(get(at("out")), "old");
        EXPECT_EQ(names(), std::set<std::string>{"out"});
    }
}

// A signal the process was told to ignore (SIGPIPE, by a shell writing to
// a pipe, say) stays ignored once outputs are removed on signals.
TEST_F(OutputFileTest, AnIgnoredSignalStaysIgnored)
{
    // The child ignores SIGPIPE before calling removeOutputsOnSignals. If that call replaced
    // SIG_IGN, raise would end the child instead of reaching _exit(98).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGPIPE, SIG_IGN);
        removeOutputsOnSignals();
        ::raise(SIGPIPE);
        ::_exit(98);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 98);
}

// /dev/shm is a tmpfs like any other, whatever its name says: its files are
// replaced whole and new ones made there.
TEST_F(OutputFileTest, FilesUnderDevAreWrittenAsWhatTheyAre)
{
    // mkdtemp rewrites the XXXXXX in place, so pattern becomes the new directory's name. If it
    // fails, /dev/shm is not usable here and the test is skipped.
    char pattern[] = "/dev/shm/tesmora-output-XXXXXX";
    if (!::mkdtemp(pattern))
        GTEST_SKIP() << "no /dev/shm here";
    const std::string shm = pattern;
    // The old contents are longer than "short", so a stale tail would show if the file were not
    // replaced whole.
    put(shm + "/picture", "an older and longer picture");
    std::string error;
    EXPECT_TRUE(writeFileAtomically(shm + "/picture", "short", &error)) << error;
    EXPECT_EQ(get(shm + "/picture"), "short");
    EXPECT_TRUE(writeFileAtomically(shm + "/new", "made", &error)) << error;
    EXPECT_EQ(get(shm + "/new"), "made");
    // The /dev/shm directory is removed before the ASSERT below, which could return from the test.
    std::filesystem::remove_all(shm);

    // A device stays a device, written in place.
    EXPECT_TRUE(writeFileAtomically("/dev/null", "gone", &error)) << error;
    // The write to /dev/null succeeded, and the node must still be a character device afterwards.
    struct stat info{};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// 255 is the usual per-name limit on Linux file systems. Each name is created, then replaced, and
// then must be the directory's only entry, so any name used along the way must fit too.
TEST_F(OutputFileTest, NamesUpToTheLongestAFileSystemTakesWork)
{
    // Unlinking at the end of each pass leaves the directory empty, which the next pass's names()
    // check relies on.
    for (std::size_t length : {200u, 248u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'n');
        std::string error;
        EXPECT_TRUE(writeFileAtomically(at(name), "first", &error)) << error;
        EXPECT_TRUE(writeFileAtomically(at(name), "second", &error)) << error;
        EXPECT_EQ(get(at(name)), "second");
        EXPECT_EQ(names(), std::set<std::string>{name});
        ::unlink(at(name).c_str());
    }
}

// Root writing over a user's set-user-id program must not leave a
// set-user-id program of root's.
TEST_F(OutputFileTest, AReplacedFileKeepsItsOwnerAndNeverItsSetIdBits)
{
    // Without root the chown step is skipped and only the mode is checked.
    const bool root = ::geteuid() == 0;
    // The cases are set-user-id, set-group-id and both. The expected mode is mode & 0777, so 06750
    // must come back as 0750.
    for (unsigned mode : {04755u, 02755u, 06750u}) {
        SCOPED_TRACE(mode);
        put(at("tool"), "old");
        ASSERT_EQ(::chmod(at("tool").c_str(), mode), 0);
        if (root) {
            ASSERT_EQ(::chown(at("tool").c_str(), 65534, 65534), 0);
            ASSERT_EQ(::chmod(at("tool").c_str(), mode), 0);  // chown cleared the bits
        }
        OutputFile file;
        ASSERT_TRUE(file.open(at("tool")));
        ASSERT_TRUE(file.write("new"));
        ASSERT_TRUE(file.commit()) << file.error();
        struct stat info{};
        ASSERT_EQ(::stat(at("tool").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777u, mode & 0777u);
        if (root) {
            EXPECT_EQ(info.st_uid, 65534u);
            EXPECT_EQ(info.st_gid, 65534u);
        }
        // When the owner can be kept, note() stays empty.
        EXPECT_EQ(file.note(), "");
    }
}

// Only root may give a file away: anyone else replacing another user's
// file (in a directory open to all) owns the new one, and is told so.
TEST_F(OutputFileTest, AnOwnerThatCannotBeKeptIsSaid)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another user's and to write as nobody";
    // The directory is opened to everyone so that the unprivileged child can create its new file
    // there.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    put(at("theirs"), "old");
    ASSERT_EQ(::chmod(at("theirs").c_str(), 0644), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Groups go first, then the gid, then the uid: once the uid is dropped, the process may no
        // longer change its groups or gid. Status 125 marks a failed switch and is checked apart
        // from the others.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(125);
        OutputFile file;
        const bool ok = file.open(at("theirs")) && file.write("new") && file.commit();
        // rfind(expected, 0) == 0 tests that note() starts with the quoted path. Exit 0 means a
        // good note, 1 a failed write, 2 a wrong note.
        const std::string expected = "'" + at("theirs") + "' now belongs to ";
        ::_exit(!ok ? 1 : file.note().rfind(expected, 0) == 0 ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 125) << "cannot become the user nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(get(at("theirs")), "new");
    struct stat info{};
    ASSERT_EQ(::stat(at("theirs").c_str(), &info), 0);
    // The replaced file belongs to the writing child's uid, not to its old owner.
    EXPECT_EQ(info.st_uid, 65534u);
}

}  // namespace
