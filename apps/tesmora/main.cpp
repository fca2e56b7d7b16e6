// SPDX-License-Identifier: MIT
#include "DesktopApplication.h"
#include "ForeignWindow.h"
#include "FreedMemory.h"
#include "HostOptions.h"
#include "OutputFile.h"
#include "QtChildSurface.h"
#include "Recorder.h"
#include "TesmoraView.h"
#include "UserDirectories.h"
#include "ViewHost.h"
#include "XscreensaverList.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kUsageError = 2;

int usageError(const std::string& message)
{
    std::fprintf(stderr, "tesmora: %s\n", message.c_str());
    return kUsageError;
}

// The host seeds random() once; the module never does.
void seedRandom(const HostOptions& options)
{
    if (options.seed) {
        srandom(*options.seed);
        return;
    }
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    srandom(static_cast<unsigned>(ticks ^ (ticks >> 32)));
}

int runRecord(const HostOptions& options)
{
    // A signal takes the picture being written with it, never leaving half
    // of one under its final name.
    removeOutputsOnSignals();
    RecordReport report;
    std::string error;
    const bool recorded = recordFrames(options, &report, &error);
    if (!report.ownerNote.empty())
        std::fprintf(stderr, "tesmora: %s\n", report.ownerNote.c_str());
    if (!recorded) {
        std::fprintf(stderr, "tesmora: %s\n", error.c_str());
        return 1;
    }
    const auto frames = static_cast<std::size_t>(report.wallMilliseconds.count());
    std::printf("tesmora: %zu frame%s of %dx%d, %u picture%s in %s; frame step median %.2f ms wall, %.2f ms cpu\n",
                frames, frames == 1 ? "" : "s", options.width, options.height, report.picturesWritten,
                report.picturesWritten == 1 ? "" : "s", options.recordDirectory.c_str(),
                report.wallMilliseconds.median(), report.cpuMilliseconds.median());
    return 0;
}

int runAddToXscreensaver()
{
    const std::string home = homeDirectory();
    if (home.empty()) {
        std::fprintf(stderr, "tesmora: cannot tell your home directory: HOME is not set and the user database has "
                             "no entry for you\n");
        return 1;
    }
    const XscreensaverPlaces places{home + "/.xscreensaver", "/etc/X11/app-defaults/XScreenSaver",
                                    hackCommand("/proc/self/exe", std::getenv("PATH"))};
    const ListingOutcome outcome = addToXscreensaver(places);
    std::fprintf(outcome.status == 0 ? stdout : stderr, "tesmora: %s\n", outcome.message.c_str());
    return outcome.status;
}

bool haveGL(const ViewHost::Slot& slot)
{
    if (slot.window)
        return true;
    std::fprintf(stderr, "tesmora: --renderer gl: no OpenGL context on this display; --renderer cpu or auto draws "
                         "without one\n");
    return false;
}

// What the command line says of the frames: their interval and the figures.
void applyFrameOptions(ViewHost& host, const HostOptions& options)
{
    host.setDelay(options.delayMicroseconds);
    host.showFps(options.fps);
    host.followPointer(options.run.mouse);
    host.setFrameLimit(options.frames);
}

int runWindow(QApplication& app, const HostOptions& options)
{
    ViewHost host(ViewHost::Kind::Window, options.renderer);
    auto& slot = host.addView(nullptr, QSize(options.width, options.height), false);
    if (!haveGL(slot))
        return 1;
    slot.window->setTitle(QStringLiteral("Tesmora"));
    slot.window->show();
    applyFrameOptions(host, options);
    host.start();
    return app.exec();
}

int runFullscreen(QApplication& app, const HostOptions& options)
{
    ViewHost host(ViewHost::Kind::Fullscreen, options.renderer);
    for (QScreen* screen : QGuiApplication::screens()) {
        auto& slot = host.addView(nullptr, screen->geometry().size(), false);
        if (!haveGL(slot))
            return 1;
        slot.window->setScreen(screen);
        slot.window->setGeometry(screen->geometry());
        slot.window->setCursor(Qt::BlankCursor);
        slot.window->showFullScreen();
    }
    applyFrameOptions(host, options);
    host.start();
    return app.exec();
}

int runEmbedded(QApplication& app, const HostOptions& options, ForeignWindow& foreign)
{
    // Declared before the host: the child windows go first, then the wrapper.
    std::unique_ptr<QWindow> parent(QWindow::fromWinId(static_cast<WId>(foreign.id())));
    ViewHost host(ViewHost::Kind::Embedded, options.renderer);
    const QSize size = foreign.size().value_or(QSize(1, 1));
    auto& slot = host.addView(parent.get(), size, false);
    if (!haveGL(slot))
        return 1;
    slot.window->setGeometry(QRect(QPoint(0, 0), size));
    slot.window->show();
    // xscreensaver may resize the window (RANDR) and takes it away at the
    // end; the size is asked for once a frame, a single round trip.
    host.setBeforeFrame([&] {
        const auto now = foreign.size();
        if (!now)
            return false;
        if (*now != slot.window->size())
            slot.window->resize(*now);
        return true;
    });
    applyFrameOptions(host, options);
    host.start();
    return app.exec();
}

int runConfigure(QApplication& app, const HostOptions& options)
{
    ViewHost host(ViewHost::Kind::Embedded, options.renderer);
    // The dialog (about 230 by 290) stands over the middle of the preview:
    // the preview is wide enough to show the picture on both sides of it.
    auto& slot = host.addView(nullptr, QSize(720, 405), true);
    if (!haveGL(slot))
        return 1;
    slot.window->setTitle(QStringLiteral("Tesmora preview"));
    slot.window->show();
    applyFrameOptions(host, options);
    // The sheet opens once the preview has drawn a frame: a Wayland
    // compositor shows a window with its first picture and gives the
    // keyboard to the window shown last, which must be the sheet.
    int status = 1;
    bool opened = false;
    host.setBeforeFrame([&] {
        if (!opened && host.framesStepped() > 0) {
            opened = true;
            QTimer::singleShot(0, &app, [&] {
                status = host.configure(slot);
                QCoreApplication::exit(status);
            });
        }
        return true;
    });
    host.start();
    app.exec();
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    keepFreedMemory();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const ParseResult parsed = parseHostOptions(arguments, std::getenv("XSCREENSAVER_WINDOW"));
    if (!parsed.error.empty())
        return usageError(parsed.error);
    const HostOptions& options = parsed.options;
    overrideSettingsForThisRun(options.settings);

    switch (options.mode) {
    case HostOptions::Mode::Help:
        std::fputs(hostUsage().c_str(), stdout);
        return 0;
    case HostOptions::Mode::Version:
        std::fputs(hostVersion().c_str(), stdout);
        return 0;
    case HostOptions::Mode::Record:
        seedRandom(options);
        return runRecord(options);
    case HostOptions::Mode::AddToXscreensaver:
        return runAddToXscreensaver();
    default:
        break;
    }

    // A server that closes a new connection at once can make the first
    // write to it raise SIGPIPE, which ends the program without a word
    // (status 141); ignored, the write fails and the connection counts as
    // refused.
    std::signal(SIGPIPE, SIG_IGN);
    // Everything that connects to X (our own look at xscreensaver's window,
    // Qt) reads the display from the environment.
    if (options.display)
        ::setenv("DISPLAY", options.display->c_str(), 1);
    std::unique_ptr<ForeignWindow> foreign;
    if (options.mode == HostOptions::Mode::Hack) {
        std::string error;
        foreign = ForeignWindow::open(options.windowId, &error);
        if (!foreign)
            return usageError(error);
    }

    seedRandom(options);
    // The command line is ours alone: Qt would take some of its words for
    // its own (-display, -visual) a second time.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    const auto application = openDesktopApplication(qtArgc, qtArgv, options.mode == HostOptions::Mode::Hack);
    QApplication& app = *application;
    QApplication::setApplicationName(QStringLiteral("Tesmora"));
    switch (options.mode) {
    case HostOptions::Mode::Fullscreen: return runFullscreen(app, options);
    case HostOptions::Mode::Hack: return runEmbedded(app, options, *foreign);
    case HostOptions::Mode::Configure: return runConfigure(app, options);
    default: return runWindow(app, options);
    }
}
