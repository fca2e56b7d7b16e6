// SPDX-License-Identifier: MIT
#include "DesktopApplication.h"

#include <QByteArray>
#include <QMessageLogContext>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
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

// libwayland writes its own complaints straight to standard error, past
// Qt's message handler ("error: XDG_RUNTIME_DIR is invalid or not set in the
// environment."): while Qt starts, standard error goes to a memory file, and
// is passed on only once Qt has a display.
class HeldStandardError {
public:
    HeldStandardError()
    {
        held_ = ::memfd_create("tesmora-held-stderr", MFD_CLOEXEC);
        saved_ = held_ >= 0 ? ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0) : -1;
        if (saved_ < 0 || ::dup2(held_, STDERR_FILENO) < 0)
            close();
    }
    ~HeldStandardError() { close(); }

    // Standard error as it was; what it was given meanwhile is returned.
    std::string restore()
    {
        if (saved_ < 0)
            return {};
        ::dup2(saved_, STDERR_FILENO);
        std::string text;
        char chunk[4096];
        ssize_t got = 0;
        ::lseek(held_, 0, SEEK_SET);
        while ((got = ::read(held_, chunk, sizeof chunk)) > 0)
            text.append(chunk, static_cast<std::size_t>(got));
        close();
        return text;
    }

private:
    void close()
    {
        for (int* fd : {&saved_, &held_})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }

    int held_ = -1;
    int saved_ = -1;
};
HeldStandardError* heldStandardError = nullptr;

// What was held of standard error once a platform connected, less
// libwayland's lines about a Wayland connection that was not to be: they
// belong to an attempt that failed, like the messages Qt made along it.
std::string withoutWaylandComplaints(const std::string& text)
{
    std::string kept;
    for (std::size_t start = 0, end = 0; start < text.size(); start = end) {
        end = std::min(text.find('\n', start), text.size() - 1) + 1;
        const std::string_view line(text.data() + start, end - start);
        if (!line.starts_with("error: XDG_RUNTIME_DIR"))
            kept += line;
    }
    return kept;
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
    // Qt calls abort() when this returns. What it and libwayland said on
    // the way is not news either.
    if (heldStandardError)
        heldStandardError->restore();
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
    HeldStandardError heldError;
    heldStandardError = &heldError;
    auto application = std::make_unique<QApplication>(argc, argv);
    heldStandardError = nullptr;
    const std::string said = withoutWaylandComplaints(heldError.restore());
    std::fwrite(said.data(), 1, said.size(), stderr);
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
