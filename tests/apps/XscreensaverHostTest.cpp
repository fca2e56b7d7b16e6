// SPDX-License-Identifier: MIT
// xscreensaver as the real host: its daemon, configured through a
// ~/.xscreensaver of the test's own that lists tesmora, blanks the screen,
// starts tesmora in its window and ends it again.
#include "ScreenGrab.h"
#include "WaitUntil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

namespace {

// xscreensaver will not run as root: root runs it as nobody.
constexpr uid_t kNobody = 65534;

// The parent of a process, from /proc; 0 when it is gone.
pid_t parentOf(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = status.readAll();
    // "pid (name) state ppid ...": the name may hold spaces, not ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 && fields[0] != "Z" ? fields[1].toInt() : 0;
}

// The processes below `daemon` (its helper and the hack it runs).
QList<pid_t> descendantsOf(pid_t daemon)
{
    QList<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        for (pid_t up = parentOf(pid); up > 1; up = parentOf(up))
            if (up == daemon) {
                found.append(pid);
                break;
            }
    }
    return found;
}

// A tesmora that the daemon started (through its helper), if there is one.
pid_t hackOf(pid_t daemon)
{
    const QString binary = QFileInfo(QStringLiteral(TESMORA_BINARY)).canonicalFilePath();
    for (const pid_t pid : descendantsOf(daemon))
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == binary)
            return pid;
    return 0;
}

class XscreensaverHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xscreensaver")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xscreensaver-command")).isEmpty())
            GTEST_SKIP() << "xscreensaver is not installed (.ci/deps installs it)";
        ASSERT_TRUE(home.isValid());
        asRoot = ::geteuid() == 0;
        if (asRoot && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            GTEST_SKIP() << "running as root and setpriv is missing: xscreensaver refuses to run as root";

        // The user's X authority goes with it into the home of its own.
        QFile::copy(qEnvironmentVariable("XAUTHORITY"), home.filePath(QStringLiteral(".Xauthority")));
        if (asRoot) {
            for (const QString& name : {QString(), QStringLiteral(".Xauthority")})
                ASSERT_EQ(::chown(home.filePath(name).toLocal8Bit().constData(), kNobody, kNobody), 0);
        }
    }

    // The test's own ~/.xscreensaver: no fading, no locking, no splash, the
    // screen saver only when asked for, and the hack chosen by `selected`
    // from `programs`.
    void writeConfig(int selected, const QByteArray& programs)
    {
        QFile config(home.filePath(QStringLiteral(".xscreensaver")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("mode: one\n"
                     "selected: " + QByteArray::number(selected) + "\n"
                     "timeout: 1:00:00\n"
                     "lock: False\n"
                     "fade: False\n"
                     "unfade: False\n"
                     "splash: False\n"
                     "dpmsEnabled: False\n"
                     "programs: " + programs);
        config.close();
        if (asRoot) {
            ASSERT_EQ(::chown(config.fileName().toLocal8Bit().constData(), kNobody, kNobody), 0);
        }
    }

    // Whether the user who runs xscreensaver can run tesmora at all.
    bool tesmoraRunsForTheUser()
    {
        if (!asRoot)
            return true;
        QProcess probe;
        startAs(probe, QStringLiteral("test"), {"-x", TESMORA_BINARY});
        return probe.waitForFinished(30000) && probe.exitCode() == 0;
    }

    // Once tesmora runs in the daemon's window: it draws, its picture
    // moves, and -deactivate ends it.
    void expectDrawingUntilDeactivated()
    {
        pid_t hack = 0;
        ASSERT_TRUE(waitUntil([&] { return (hack = hackOf(static_cast<pid_t>(daemon.processId()))) != 0; }, 120000))
            << "xscreensaver started no tesmora; " << daemonReport();
        // Drawing, and moving: the picture changes between two looks.
        std::size_t first = 0;
        ASSERT_TRUE(waitUntil([&] { return (first = litScreenPixels().value_or(0)) > 1000; }, 180000))
            << "tesmora drew nothing in xscreensaver's window";
        EXPECT_TRUE(waitUntil([&] { return litScreenPixels().value_or(0) != first; }, 180000))
            << "tesmora's picture does not move";

        ASSERT_TRUE(command({"-deactivate"}));
        EXPECT_TRUE(waitUntil([&] { return parentOf(hack) == 0; }, 60000)) << "tesmora did not end";
        EXPECT_EQ(hackOf(static_cast<pid_t>(daemon.processId())), 0);
    }

    void TearDown() override
    {
        if (daemon.state() == QProcess::NotRunning)
            return;
        // The daemon's helper keeps the screen saver's windows, which name
        // a running daemon to the next test's on the same display: it must
        // be gone too, not left behind by a daemon that ended first.
        const QList<pid_t> helpers = descendantsOf(static_cast<pid_t>(daemon.processId()));
        command({"-exit"});
        if (!daemon.waitForFinished(10000)) {
            daemon.kill();
            daemon.waitForFinished();
        }
        auto ended = [](pid_t helper) { return parentOf(helper) == 0; };
        if (!waitUntil([&] { return std::all_of(helpers.begin(), helpers.end(), ended); }, 10000))
            for (const pid_t helper : helpers)
                ::kill(helper, SIGKILL);
    }

    // What the daemon said, and whether it still runs, for a failure.
    std::string daemonReport()
    {
        if (daemon.state() == QProcess::NotRunning)
            return "the daemon ended with status " + std::to_string(daemon.exitCode()) + ": " +
                   daemon.readAllStandardError().toStdString();
        daemon.waitForReadyRead(100);
        return "the daemon runs: " + daemon.readAllStandardError().toStdString();
    }

    // A program as the user that runs xscreensaver, in the test's home.
    void startAs(QProcess& process, const QString& program, const QStringList& arguments)
    {
        QProcessEnvironment environment;
        environment.insert("PATH", qEnvironmentVariable("PATH"));
        environment.insert("HOME", home.path());
        environment.insert("DISPLAY", qEnvironmentVariable("DISPLAY"));
        environment.insert("XAUTHORITY", home.filePath(QStringLiteral(".Xauthority")));
        environment.insert("LIBGL_ALWAYS_SOFTWARE", "1");
        environment.insert("XDG_CONFIG_HOME", home.path());
        // The hack ends by SIGTERM; leak reports at that moment are not its.
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        process.setProcessEnvironment(environment);
        if (asRoot)
            process.start(QStringLiteral("setpriv"), QStringList{"--reuid=65534", "--regid=65534", "--clear-groups",
                                                                 program} + arguments);
        else
            process.start(program, arguments);
    }

    // xscreensaver-command; true when the daemon took the command.
    bool command(const QStringList& arguments)
    {
        QProcess process;
        startAs(process, QStringLiteral("xscreensaver-command"), arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    QTemporaryDir home;
    QProcess daemon;
    bool asRoot = false;
};

TEST_F(XscreensaverHostTest, ActivatingBlanksWithTesmoraDrawingAndDeactivatingEndsIt)
{
    if (!tesmoraRunsForTheUser())
        GTEST_SKIP() << "the user nobody cannot run " TESMORA_BINARY;
    ASSERT_NO_FATAL_FAILURE(writeConfig(0, "GL: " TESMORA_BINARY " -root \\n\n"));
    ASSERT_EQ(litScreenPixels(), std::optional<std::size_t>(0)) << "the screen must start black";

    startAs(daemon, QStringLiteral("xscreensaver"), {"-no-splash"});
    ASSERT_TRUE(daemon.waitForStarted(30000));
    // Generous limits: a loaded machine and a sanitizer build draw a 1080p
    // frame on llvmpipe in seconds, not milliseconds.
    ASSERT_TRUE(waitUntil([&] { return command({"-activate"}); }, 120000)) << daemonReport();
    expectDrawingUntilDeactivated();
}

// What a user does after installing: tesmora --add-to-xscreensaver while
// the daemon runs, then picks the hack it names from the list it wrote.
TEST_F(XscreensaverHostTest, TheDaemonRunsTesmoraFromTheListItsOwnCommandWrote)
{
    if (!tesmoraRunsForTheUser())
        GTEST_SKIP() << "the user nobody cannot run " TESMORA_BINARY;
    ASSERT_NO_FATAL_FAILURE(writeConfig(0, "\\\n  GL: tesmora-test-absent-hack --root \\n\n"));
    ASSERT_EQ(litScreenPixels(), std::optional<std::size_t>(0)) << "the screen must start black";
    startAs(daemon, QStringLiteral("xscreensaver"), {"-no-splash"});
    ASSERT_TRUE(daemon.waitForStarted(30000));
    ASSERT_TRUE(waitUntil([&] { return command({"-time"}); }, 120000)) << daemonReport();

    QProcess add;
    startAs(add, QStringLiteral(TESMORA_BINARY), {"--add-to-xscreensaver"});
    ASSERT_TRUE(add.waitForFinished(60000));
    const QString said = QString::fromUtf8(add.readAllStandardOutput());
    ASSERT_EQ(add.exitCode(), 0) << add.readAllStandardError().toStdString();
    const QRegularExpressionMatch select = QRegularExpression(QStringLiteral("-select (\\d+) ")).match(said);
    ASSERT_TRUE(select.hasMatch()) << said.toStdString();
    EXPECT_EQ(select.captured(1), QStringLiteral("2")) << said.toStdString();

    ASSERT_TRUE(waitUntil([&] { return command({"-select", select.captured(1)}); }, 120000)) << daemonReport();
    expectDrawingUntilDeactivated();
}

}  // namespace
