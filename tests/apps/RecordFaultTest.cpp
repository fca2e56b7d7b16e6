// SPDX-License-Identifier: MIT
#include "EndingSignals.h"
#include "ProgramRun.h"
#include "WritingFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

namespace {

constexpr int kFrames = 6;
const QByteArray kOlder = "an older picture";
const QStringList kPictureSize{"--size", "320x240"};

// What a recording directory holds after a fault: each name either the
// older file that was there or a whole new picture, and nothing else (no
// partial picture, no temporary file).
struct Contents {
    int whole = 0;
    int older = 0;
    // Whole pictures under a hidden name: only SIGKILL between the link and
    // the rename that replaces a picture can leave one.
    int hiddenWhole = 0;
    QStringList other;
};

Contents contentsOf(const QString& directory)
{
    Contents contents;
    const auto entries = QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs |
                                                       QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        QFile file(entry.filePath());
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const QImage image = QImage::fromData(bytes, "PNG");
        const bool wholePicture = !image.isNull() && image.width() == 320 && image.height() == 240;
        if (name.startsWith(".tesmora-") && name.contains(".png.") && wholePicture)
            ++contents.hiddenWhole;
        else if (!name.startsWith("tesmora-") || !name.endsWith(".png"))
            contents.other << name;
        else if (bytes == kOlder)
            ++contents.older;
        else if (wholePicture)
            ++contents.whole;
        else
            contents.other << name + " (" + QString::number(bytes.size()) + " bytes, not a whole picture)";
    }
    return contents;
}

void putOlderPictures(const QString& directory, int count)
{
    ASSERT_TRUE(QDir().mkpath(directory));
    for (int frame = 0; frame < count; ++frame) {
        QFile file(directory + QString::asprintf("/tesmora-%06d.png", frame));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kOlder);
    }
}

// The child gives up root for nobody, so that permissions apply to it.
// Without root the test's own user is refused by the modes alone.
std::function<void()> asUnprivilegedUser()
{
    if (geteuid() != 0)
        return {};
    const passwd* nobody = getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    return [uid, gid] {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(125);
    };
}

// A directory the unprivileged child cannot write: owned by root and 0755
// when the test is root, 0555 otherwise.
void makeUnwritable(const QString& directory)
{
    QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther |
                                         (geteuid() == 0 ? QFileDevice::WriteOwner : QFileDevice::Permissions()));
}

class RecordFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid() && output.isValid());
        // The unprivileged child reaches the directories through these.
        for (const QString& path : {config.path(), output.path()})
            QFile::setPermissions(path, QFileDevice::Permissions(0x7777));
    }

    QStringList recordArguments(const QString& directory) const
    {
        return QStringList{"--record", directory, "--frames", QString::number(kFrames), "--seed", "3"} + kPictureSize;
    }

    QTemporaryDir config;
    QTemporaryDir output;
};

TEST_F(RecordFaultTest, AWriteRefusedEndsAtOnceWithTheReasonAndKeepsOlderPictures)
{
    const QString out = output.path();
    struct Case {
        const char* name;
        QString directory;
        std::function<void()> prepare;
        std::function<void()> inChild;
        QString message;  // after "tesmora: "
        int olderKept;
    };
    const Case cases[] = {
        {"a file-size limit below one picture", out + "/limited", [&] { putOlderPictures(out + "/limited", kFrames); },
         [] {
             const rlimit limit{64, 64};  // a PNG takes at least 67 bytes
             setrlimit(RLIMIT_FSIZE, &limit);
         },
         "cannot write '" + out + "/limited/tesmora-000000.png': File too large", kFrames},
        {"a directory the user may not write", out + "/locked",
         [&] {
             putOlderPictures(out + "/locked", kFrames);
             makeUnwritable(out + "/locked");
         },
         asUnprivilegedUser(), "cannot write '" + out + "/locked/tesmora-000000.png': Permission denied", kFrames},
        {"a directory the user may not make", out + "/closed/rec",
         [&] {
             QDir().mkpath(out + "/closed");
             makeUnwritable(out + "/closed");
         },
         asUnprivilegedUser(), "cannot create the directory '" + out + "/closed/rec': Permission denied", 0},
        {"a link to nothing where the directory would be", out + "/dangling",
         [&] { ASSERT_EQ(::symlink("nowhere", QString(out + "/dangling").toLocal8Bit().constData()), 0); }, {},
         "cannot create the directory '" + out + "/dangling': '" + out +
             "/dangling' is a symbolic link to 'nowhere', which does not exist",
         0},
        {"a link that loops where the directory would be", out + "/loop",
         [&] { ASSERT_EQ(::symlink("loop", QString(out + "/loop").toLocal8Bit().constData()), 0); }, {},
         "cannot create the directory '" + out + "/loop': Too many levels of symbolic links", 0},
        {"a file where the directory would be", out + "/plain",
         [&] {
             QFile file(out + "/plain");
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(kOlder);
         },
         {}, "cannot create the directory '" + out + "/plain': Not a directory", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.prepare());
        const ProgramRun r =
            runProgram(TESMORA_BINARY, recordArguments(c.directory), programEnvironment(config.path()), c.inChild);
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_EQ(r.err, "tesmora: " + c.message.toUtf8() + "\n");
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        if (QFileInfo(c.directory).isDir()) {
            const Contents after = contentsOf(c.directory);
            EXPECT_EQ(after.older, c.olderKept);
            EXPECT_EQ(after.whole, 0);
            EXPECT_TRUE(after.other.isEmpty()) << after.other.join(", ").toStdString();
        }
    }
    QFile plain(out + "/plain");
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(plain.readAll(), kOlder);
}

// A small tmpfs of the test's own, filled up to `freePages` pages.
class FullDisk {
public:
    FullDisk(const QString& where, unsigned long freePages) : path_(where)
    {
        QDir().mkpath(where);
        if (::mount("tmpfs", where.toLocal8Bit().constData(), "tmpfs", 0, "size=256k,mode=0777") != 0) {
            why_ = std::string("cannot mount a tmpfs (") + std::strerror(errno) + "): run as root to test a full disk";
            return;
        }
        mounted_ = true;
        struct statvfs space{};
        statvfs(where.toLocal8Bit().constData(), &space);
        QFile filler(where + "/filler");
        if (!filler.open(QIODevice::WriteOnly) || space.f_bavail < freePages ||
            filler.write(QByteArray(static_cast<qsizetype>((space.f_bavail - freePages) * space.f_bsize), 'x')) < 0)
            why_ = "cannot fill the tmpfs";
    }
    ~FullDisk()
    {
        if (mounted_)
            ::umount2(path_.toLocal8Bit().constData(), MNT_DETACH);
    }
    // Empty when the disk is ready.
    const std::string& why() const { return why_; }

private:
    QString path_;
    bool mounted_ = false;
    std::string why_;
};

TEST_F(RecordFaultTest, AFullDiskEndsWithTheReasonAndKeepsWhatWasWhole)
{
    struct Case {
        const char* name;
        unsigned long freePages;  // a picture here takes one page of 4 KiB
        int olderPictures;
    };
    const Case cases[] = {
        {"no room for a picture, older ones in place", 0, kFrames},
        {"room for two pictures", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString disk = output.path() + "/disk";
        FullDisk full(disk, c.freePages + static_cast<unsigned long>(c.olderPictures));
        if (!full.why().empty())
            GTEST_SKIP() << full.why();
        const QString directory = disk + "/rec";
        ASSERT_NO_FATAL_FAILURE(putOlderPictures(directory, c.olderPictures));

        const ProgramRun r = runProgram(TESMORA_BINARY, recordArguments(directory), programEnvironment(config.path()));
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        const Contents after = contentsOf(directory);
        EXPECT_EQ(after.older, c.olderPictures);
        EXPECT_TRUE(after.other.isEmpty()) << after.other.join(", ").toStdString();
        // The pictures before the failing one are whole; it failed on the
        // first write that found the disk full.
        const QString failed = directory + QString::asprintf("/tesmora-%06d.png", after.whole);
        EXPECT_EQ(r.err, "tesmora: cannot write '" + failed.toUtf8() + "': No space left on device\n");
        EXPECT_EQ(after.whole, static_cast<int>(c.freePages));
    }
}

TEST_F(RecordFaultTest, ASignalLeavesOnlyWholePictures)
{
    for (const auto& [signalNumber, handled] : kEndingSignals) {
        SCOPED_TRACE(strsignal(signalNumber));
        const QString directory = output.path() + "/signal-" + QString::number(signalNumber);
        ASSERT_NO_FATAL_FAILURE(putOlderPictures(directory, 40));
        QProcess program;
        program.setProcessEnvironment(programEnvironment(config.path()));
        program.start(TESMORA_BINARY, QStringList{"--record", directory, "--frames", "1000"} + kPictureSize);
        ASSERT_TRUE(program.waitForStarted());

        // The signal is meant to come while a picture is written: once the
        // first is whole, as soon as the next one has bytes (or after a
        // while without).
        const QString first = directory + "/tesmora-000000.png";
        auto firstReplaced = [&] {
            QFile file(first);
            return file.open(QIODevice::ReadOnly) && file.readAll() != kOlder;
        };
        while (program.state() == QProcess::Running && !firstReplaced())
            QThread::msleep(1);
        ASSERT_TRUE(firstReplaced()) << program.readAllStandardError().toStdString();
        const auto pid = static_cast<pid_t>(program.processId());
        for (int poll = 0; poll < 4000 && !writesInto(pid, directory.toStdString()); ++poll)
            QThread::usleep(250);
        ::kill(pid, signalNumber);
        ASSERT_TRUE(program.waitForFinished(30000));

        if (handled) {
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.exitCode(), 128 + signalNumber);
        } else {
            EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
        }
        const Contents after = contentsOf(directory);
        EXPECT_TRUE(after.other.isEmpty()) << after.other.join(", ").toStdString();
        EXPECT_GE(after.whole, 1);
        // No call replaces a name with a file that has none, so a replaced
        // picture holds a hidden name for the two calls from its link to its
        // rename; a SIGKILL there, and only there, leaves it (whole).
        EXPECT_LE(after.hiddenWhole, signalNumber == SIGKILL ? 1 : 0);
    }
}

}  // namespace
