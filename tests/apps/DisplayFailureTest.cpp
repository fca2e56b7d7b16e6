// SPDX-License-Identifier: MIT
#include "ProgramRun.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <optional>
#include <string>
#include <thread>

namespace {

// Where an X client looks first for display N: Linux's abstract socket
// "/tmp/.X11-unix/XN". A socket bound there, or -1 when the name is taken.
int bindDisplaySocket(int number)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// An X display that closes connections at once, as a loaded server resets
// some: it closes the first `resets` connections to display N (at least
// one), or all of them when none is given. After the last one it stops
// listening, and clients fall back to the server's socket file.
class ResettingDisplay {
public:
    ResettingDisplay(int number, std::optional<int> resets) : resets_(resets)
    {
        listener_ = bindDisplaySocket(number);
        if (listener_ < 0 || ::pipe2(stop_, O_CLOEXEC) != 0) {
            ::close(listener_);
            listener_ = -1;
            return;
        }
        thread_ = std::thread([this] { serve(); });
    }
    ~ResettingDisplay()
    {
        if (thread_.joinable()) {
            // A pipe of its own with room to spare: the byte always goes.
            const ssize_t wrote = ::write(stop_[1], "x", 1);
            static_cast<void>(wrote);
            thread_.join();
        }
        for (int fd : {listener_, stop_[0], stop_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    bool listening() const { return thread_.joinable(); }

private:
    void serve()
    {
        for (int accepted = 0; !resets_ || accepted < *resets_; ++accepted) {
            pollfd waiting[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(waiting, 2, -1) < 0 || waiting[1].revents)
                return;
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            // Gone before the client hears of the last reset: its next try
            // finds no listener here.
            if (resets_ && accepted + 1 == *resets_) {
                ::close(listener_);
                listener_ = -1;
            }
            if (connection >= 0)
                ::close(connection);
        }
    }

    std::optional<int> resets_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

// A display number with no server and nobody listening.
int unusedDisplay()
{
    for (int number = 4711;; ++number) {
        if (QFile::exists("/tmp/.X11-unix/X" + QString::number(number)) ||
            QFile::exists("/tmp/.X" + QString::number(number) + "-lock"))
            continue;
        if (const int fd = bindDisplaySocket(number); fd >= 0) {
            ::close(fd);
            return number;
        }
    }
}

class DisplayFailureTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(config.isValid()); }

    ProgramRun run(const QStringList& arguments, const QStringList& environment)
    {
        return runProgram(TESMORA_BINARY, arguments, programEnvironment(config.path(), environment));
    }

    QTemporaryDir config;
};

TEST_F(DisplayFailureTest, NoDisplayEndsWithOneLineAndStatusTwoNeverQtsAbort)
{
    const QString none = ":" + QString::number(unusedDisplay());
    const int closingNumber = unusedDisplay();
    ResettingDisplay closing(closingNumber, std::nullopt);
    ASSERT_TRUE(closing.listening());
    const QString closes = ":" + QString::number(closingNumber);

    struct Case {
        const char* name;
        QStringList environment;
        QString names;  // the display the message names, for the modes that make windows
    };
    const Case cases[] = {
        {"DISPLAY names no server", {"DISPLAY=" + none}, "the X11 display '" + none + "'"},
        {"a server that closes every connection", {"DISPLAY=" + closes}, "the X11 display '" + closes + "'"},
        {"the same with Qt choosing its platform", {"DISPLAY=" + closes, "QT_QPA_PLATFORM"},
         "the X11 display '" + closes + "'"},
        {"no DISPLAY", {"DISPLAY", "WAYLAND_DISPLAY"}, "(DISPLAY is not set)"},
        {"WAYLAND_DISPLAY without DISPLAY", {"DISPLAY", "WAYLAND_DISPLAY=tesmora-test-0", "QT_QPA_PLATFORM"},
         "the Wayland display 'tesmora-test-0'"},
        {"QT_QPA_PLATFORM=wayland with no compositor", {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=wayland"},
         "the Wayland display 'wayland-0'"},
        // libwayland says so itself, straight to standard error, at each try.
        {"no XDG_RUNTIME_DIR", {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM=wayland"},
         "the Wayland display 'wayland-0'"},
        {"a relative XDG_RUNTIME_DIR", {"DISPLAY", "WAYLAND_DISPLAY=w", "XDG_RUNTIME_DIR=run", "QT_QPA_PLATFORM"},
         "the Wayland display 'w'"},
        {"a platform Qt does not have (qt6-wayland missing, say)", {"QT_QPA_PLATFORM=nowhere"},
         "Qt's platform 'nowhere' (Qt's platform plugin 'nowhere' is not installed)"},
    };
    const QStringList windowModes[] = {{}, {"--fullscreen"}, {"--configure"}};
    const QStringList hackModes[] = {{"-root"}, {"-window-id", "0x400001"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QStringList& mode : windowModes) {
            SCOPED_TRACE(mode.join(' ').toStdString());
            const ProgramRun r = run(mode + QStringList{"--frames", "2"}, c.environment);
            EXPECT_EQ(r.status, 2) << r.err.toStdString();
            EXPECT_TRUE(isOneMessageLine(r.err)) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(c.names.toUtf8())) << r.err.toStdString();
        }
        // Drawing into another program's window needs X11 whatever the
        // environment says.
        for (const QStringList& mode : hackModes) {
            SCOPED_TRACE(mode.join(' ').toStdString());
            const ProgramRun r = run(mode + QStringList{"--frames", "2"}, c.environment);
            EXPECT_EQ(r.status, 2) << r.err.toStdString();
            EXPECT_TRUE(isOneMessageLine(r.err)) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains("X11 display")) << r.err.toStdString();
        }
        EXPECT_FALSE(QFile::exists(config.path() + "/Tesmora.ini"));
    }
}

// Xvfb of the test's own, with its socket file only: the abstract socket of
// the same number is free for a ResettingDisplay in front of it. The number
// is one nobody listens on either way: Xvfb's own choice (-displayfd) looks
// only at lock files, and a server in a private /tmp (sway's Xwayland under
// another user, a container) may hold the abstract name without one here.
class XServer {
public:
    XServer()
    {
        for (int tries = 0; tries < 3 && !number_; ++tries) {
            const int number = unusedDisplay();
            server_.start("Xvfb", {":" + QString::number(number), "-displayfd", "1", "-nolisten", "tcp",
                                   "-nolisten", "local", "-ac", "-screen", "0", "640x480x24"});
            if (!server_.waitForStarted(10000))
                return;
            QByteArray line;
            while (!line.endsWith('\n') && server_.waitForReadyRead(30000))
                line += server_.readAllStandardOutput();
            if (line.trimmed().toInt() == number && line.endsWith('\n')) {
                number_ = number;
            } else {
                server_.terminate();
                server_.waitForFinished(10000);
            }
        }
    }
    ~XServer()
    {
        server_.terminate();
        server_.waitForFinished(10000);
    }
    std::optional<int> number() const { return number_; }

private:
    QProcess server_;
    std::optional<int> number_;
};

TEST_F(DisplayFailureTest, AConnectionTheServerResetsIsTriedAgain)
{
    XServer server;
    if (!server.number())
        GTEST_SKIP() << "Xvfb could not be started";
    const QString display = "DISPLAY=:" + QString::number(*server.number());

    struct Case {
        const char* name;
        QStringList mode;
        std::optional<int> resets;
        int status;
    };
    // A window connects once (Qt); -root twice (its own watch on the
    // window, then Qt). Each is tried three times.
    const Case cases[] = {
        {"a window, no resets", {}, 0, 0},
        {"a window, two resets", {}, 2, 0},
        {"a window, every connection reset", {}, std::nullopt, 2},
        {"-root, two resets", {"-root"}, 2, 0},
        {"-root, every connection reset", {"-root"}, std::nullopt, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ResettingDisplay> resetting;
        if (c.resets != 0) {
            resetting.emplace(*server.number(), c.resets);
            ASSERT_TRUE(resetting->listening()) << "Xvfb listens on the abstract socket too";
        }
        const ProgramRun r = run(c.mode + QStringList{"--frames", "2", "--seed", "1"}, {display});
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        if (c.status != 0) {
            EXPECT_TRUE(isOneMessageLine(r.err)) << r.err.toStdString();
        }
    }
}

// -display, as other hacks take it, names the server for every connection
// the program makes, over DISPLAY.
TEST_F(DisplayFailureTest, TheDisplayOptionWinsOverTheEnvironment)
{
    XServer server;
    if (!server.number())
        GTEST_SKIP() << "Xvfb could not be started";
    const QString real = ":" + QString::number(*server.number());
    const QString none = ":" + QString::number(unusedDisplay());

    struct Case {
        const char* name;
        QStringList environment;
        QStringList arguments;
        int status;
    };
    const Case cases[] = {
        {"a window, DISPLAY unset", {"DISPLAY"}, {"-display", real}, 0},
        {"-root, DISPLAY naming no server", {"DISPLAY=" + none}, {"-display", real, "-root"}, 0},
        {"-display naming no server", {"DISPLAY=" + real}, {"-display", none}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = run(c.arguments + QStringList{"--frames", "2", "--seed", "1"}, c.environment);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        if (c.status != 0) {
            EXPECT_TRUE(isOneMessageLine(r.err)) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(("'" + none + "'").toUtf8())) << r.err.toStdString();
        }
    }
}

}  // namespace
