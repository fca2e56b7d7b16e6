// SPDX-License-Identifier: MIT
#include "ForeignWindow.h"
#include "HostOptions.h"
#include "QtChildSurface.h"
#include "Recorder.h"
#include "TesmoraView.h"
#include "ViewHost.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <chrono>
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

// Where Qt will look for a desktop, it must find one: otherwise Qt ends the
// process itself with a message that names no way out.
std::string missingDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string name = platform ? platform : "";
    const bool wayland = std::getenv("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY");
    const bool xcb = name.rfind("xcb", 0) == 0 || (name.empty() && !wayland);
    if (xcb && !canOpenXDisplay()) {
        const char* display = std::getenv("DISPLAY");
        return std::string("cannot open the display '") + (display ? display : "") +
               "': a window needs an X11 or Wayland display; --record DIR --frames N needs none";
    }
    return {};
}

int runRecord(const HostOptions& options)
{
    RecordReport report;
    std::string error;
    if (!recordFrames(options, &report, &error)) {
        std::fprintf(stderr, "tesmora: %s\n", error.c_str());
        return 1;
    }
    std::printf("tesmora: %zu frames of %dx%d, %u pictures in %s; frame step median %.2f ms wall, %.2f ms cpu\n",
                report.wallMilliseconds.size(), options.width, options.height, report.picturesWritten,
                options.recordDirectory.c_str(), median(report.wallMilliseconds), median(report.cpuMilliseconds));
    return 0;
}

bool haveGL(const ViewHost::Slot& slot)
{
    if (slot.window)
        return true;
    std::fprintf(stderr, "tesmora: no OpenGL context on this display\n");
    return false;
}

// What the command line says of the frames: their interval and the figures.
void applyFrameOptions(ViewHost& host, const HostOptions& options)
{
    host.setDelay(options.delayMicroseconds);
    host.showFps(options.fps);
    host.setFrameLimit(options.frames);
}

int runWindow(QApplication& app, const HostOptions& options)
{
    ViewHost host(ViewHost::Kind::Window);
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
    ViewHost host(ViewHost::Kind::Fullscreen);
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
    ViewHost host(ViewHost::Kind::Embedded);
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
    ViewHost host(ViewHost::Kind::Embedded);
    // The dialog (about 230 by 290) stands over the middle of the preview:
    // the preview is wide enough to show the picture on both sides of it.
    auto& slot = host.addView(nullptr, QSize(720, 405), true);
    if (!haveGL(slot))
        return 1;
    slot.window->setTitle(QStringLiteral("Tesmora preview"));
    slot.window->show();
    applyFrameOptions(host, options);
    host.start();
    int status = 1;
    QTimer::singleShot(0, &app, [&] {
        status = host.configure(slot);
        QCoreApplication::exit(status);
    });
    app.exec();
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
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
        std::puts(hostVersion());
        return 0;
    case HostOptions::Mode::Record:
        seedRandom(options);
        return runRecord(options);
    default:
        break;
    }

    std::unique_ptr<ForeignWindow> foreign;
    if (options.mode == HostOptions::Mode::Hack) {
        std::string error;
        foreign = ForeignWindow::open(options.windowId, &error);
        if (!foreign)
            return usageError(error);
    } else if (const std::string error = missingDisplay(); !error.empty()) {
        return usageError(error);
    }

    seedRandom(options);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tesmora"));
    switch (options.mode) {
    case HostOptions::Mode::Fullscreen: return runFullscreen(app, options);
    case HostOptions::Mode::Hack: return runEmbedded(app, options, *foreign);
    case HostOptions::Mode::Configure: return runConfigure(app, options);
    default: return runWindow(app, options);
    }
}
