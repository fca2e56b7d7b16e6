// SPDX-License-Identifier: MIT
#include "DesktopApplication.h"

#include <QByteArray>
#include <QMessageLogContext>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kAttempts = 3;
constexpr int kNoDisplayStatus = 2;

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The platforms Qt is to try, in order, each as "name[:arguments]"; empty
// when Qt chooses itself. Where nothing points to Wayland, Qt's own choice
// on Linux is xcb, so that is spelled out to be tried again; in a Wayland
// session Qt's choice depends on the desktop and on its version, and is left
// to it.
std::vector<std::string> requestedPlatforms(bool x11Only)
{
    if (x11Only)
        return {"xcb"};
    if (const std::string asked = environment("QT_QPA_PLATFORM"); !asked.empty())
        return split(asked, ';');
    if (!environment("WAYLAND_DISPLAY").empty() || environment("XDG_SESSION_TYPE") == "wayland")
        return {};
    return {"xcb"};
}

std::string describeDisplays(const std::vector<std::string>& platforms)
{
    const std::string x11 = environment("DISPLAY");
    const std::string x11Name = x11.empty() ? "the X11 display (DISPLAY is not set)" : "the X11 display '" + x11 + "'";
    const std::string wayland = environment("WAYLAND_DISPLAY");
    const std::string waylandName = "the Wayland display '" + (wayland.empty() ? std::string("wayland-0") : wayland) + "'";
    std::vector<std::string> names;
    auto add = [&](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    for (const std::string& entry : platforms) {
        const std::string platform = entry.substr(0, entry.find(':'));
        if (platform == "xcb")
            add(x11Name);
        else if (platform.starts_with("wayland"))
            add(waylandName);
        else
            add("Qt's platform '" + platform + "'");
    }
    if (names.empty()) {
        add(waylandName);
        add(x11Name);
    }
    std::string text = names.front();
    for (std::size_t i = 1; i < names.size(); ++i)
        text += " or " + names[i];
    return text;
}

// While Qt starts: its messages, held back so that a failure says one line.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};
std::mutex heldMutex;
std::vector<HeldMessage> held;
std::string failedDisplays;  // what could not be opened
std::string failureReason;   // what would have needed it

// Qt names a platform plugin it could not find ("Could not find the Qt
// platform plugin "wayland" in ..."): without qt6-wayland, for one.
std::string missingPlugins()
{
    const QString marker = QStringLiteral("Could not find the Qt platform plugin \"");
    std::string names;
    for (const HeldMessage& message : held) {
        const qsizetype at = message.text.indexOf(marker);
        if (at < 0)
            continue;
        const qsizetype start = at + marker.size();
        const std::string name = message.text.mid(start, message.text.indexOf('"', start) - start).toStdString();
        if (names.find("'" + name + "'") == std::string::npos)
            names += (names.empty() ? "'" : ", '") + name + "'";
    }
    return names;
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    std::lock_guard lock(heldMutex);
    if (type != QtFatalMsg) {
        held.push_back({type, context.category ? context.category : "", text});
        return;
    }
    // Qt calls abort() when this returns.
    std::string line = "cannot open " + failedDisplays;
    if (const std::string plugins = missingPlugins(); !plugins.empty())
        line += " (Qt's platform plugin " + plugins + " is not installed)";
    std::fprintf(stderr, "tesmora: %s: %s\n", line.c_str(), failureReason.c_str());
    std::fflush(stderr);
    std::_Exit(kNoDisplayStatus);
}

}  // namespace

std::unique_ptr<QApplication> openDesktopApplication(int& argc, char** argv, bool x11Only)
{
    const std::vector<std::string> platforms = requestedPlatforms(x11Only);
    failedDisplays = describeDisplays(platforms);
    failureReason = x11Only ? "drawing into a window needs an X11 display"
                            : "a window needs an X11 or Wayland display; --record DIR --frames N needs none";

    // Qt tries the entries of QT_QPA_PLATFORM in turn, each with a new
    // connection: the same one listed three times is tried three times.
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    const bool wasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    if (!platforms.empty()) {
        std::string tries;
        for (const std::string& platform : platforms)
            for (int attempt = 0; attempt < kAttempts; ++attempt)
                tries += (tries.empty() ? "" : ";") + platform;
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(tries));
    }

    const QtMessageHandler previous = qInstallMessageHandler(holdMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    if (wasSet)
        qputenv("QT_QPA_PLATFORM", asked);
    else
        qunsetenv("QT_QPA_PLATFORM");

    std::vector<HeldMessage> messages;
    {
        std::lock_guard lock(heldMutex);
        messages.swap(held);
    }
    // Each attempt that failed ends with Qt's plugin-loading note; what
    // came up to there is about connections that were tried again, not news.
    auto from = messages.begin();
    for (auto at = messages.begin(); at != messages.end(); ++at)
        if (at->category == "qt.qpa.plugin")
            from = at + 1;
    for (auto at = from; at != messages.end(); ++at) {
        const QMessageLogContext context(nullptr, 0, nullptr, at->category.c_str());
        if (previous)
            previous(at->type, context, at->text);
    }
    return application;
}
