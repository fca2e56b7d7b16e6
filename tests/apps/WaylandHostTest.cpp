// SPDX-License-Identifier: MIT
// tesmora in a Wayland session: a headless sway of the test's own (pixman
// renderer, no input devices), as the user nobody when the test runs as
// root (sway will not run as root), with tesmora, swaymsg, grim and wtype
// run as the same user in it.
#include "WaitUntil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>

namespace {

constexpr uid_t kNobody = 65534;
constexpr QRgb kBackground = 0x3f3f3f;  // sway's own, where no window is
constexpr int kOutputWidth = 1280;
constexpr int kOutputHeight = 720;
// Generous: a sanitizer build on a loaded machine draws a frame on llvmpipe
// in seconds.
constexpr int kPatience = 120000;

bool waitPatiently(const std::function<bool()>& condition) { return waitUntil(condition, kPatience); }

// A window of the compositor's tree.
struct Node {
    QString name;
    QRect rect;  // on the output, without title bar and borders
    bool fullscreen = false;
    bool focused = false;
};

void collect(const QJsonObject& node, std::vector<Node>* found)
{
    if (node.value("app_id").toString() == QStringLiteral("tesmora")) {
        // rect holds the title bar and borders; window_rect is the
        // window's own part of it.
        const QJsonObject r = node.value("rect").toObject();
        const QJsonObject w = node.value("window_rect").toObject();
        found->push_back({node.value("name").toString(),
                          QRect(r.value("x").toInt() + w.value("x").toInt(), r.value("y").toInt() + w.value("y").toInt(),
                                w.value("width").toInt(), w.value("height").toInt()),
                          node.value("fullscreen_mode").toInt() != 0, node.value("focused").toBool()});
    }
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(children).toArray())
            collect(child.toObject(), found);
}

// How many pixels of `area` are neither black nor the background.
struct Census {
    long lit = 0;
    long background = 0;
    long all = 0;
};

Census census(const QImage& image, QRect area)
{
    Census c;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb rgb = image.pixel(x, y) & 0xffffff;
            ++c.all;
            c.background += rgb == kBackground;
            c.lit += rgb != kBackground && qRed(rgb) + qGreen(rgb) + qBlue(rgb) > 48;
        }
    return c;
}

class WaylandHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"sway", "swaymsg", "grim"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed (.ci/deps installs it): no Wayland compositor to run in";
        asRoot = ::geteuid() == 0;
        if (asRoot && QStandardPaths::findExecutable("setpriv").isEmpty())
            GTEST_SKIP() << "running as root and setpriv is missing: sway refuses to run as root";
        ASSERT_TRUE(home.isValid());
        ASSERT_EQ(::chmod(home.path().toLocal8Bit().constData(), 0755), 0);
        runtime = home.filePath("run");
        ASSERT_EQ(::mkdir(runtime.toLocal8Bit().constData(), 0700), 0);
        QFile config(home.filePath("sway.conf"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("output HEADLESS-1 resolution %1x%2\n").arg(kOutputWidth).arg(kOutputHeight).toUtf8());
        config.close();
        if (asRoot) {
            ASSERT_EQ(::chown(runtime.toLocal8Bit().constData(), kNobody, kNobody), 0);
            QProcess probe;
            start(probe, "test", {"-x", TESMORA_BINARY});
            if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
                GTEST_SKIP() << "the user nobody cannot run " TESMORA_BINARY;
        }

        start(compositor, "sway", {"-c", home.filePath("sway.conf")});
        ASSERT_TRUE(compositor.waitForStarted(30000));
        const bool up = waitUntil([&] {
            return compositor.state() == QProcess::Running && !display().isEmpty() && !swaySocket().isEmpty();
        }, 30000);
        if (!up)
            GTEST_SKIP() << "the headless compositor did not start (" << compositor.errorString().toStdString() << "): "
                         << (compositor.readAllStandardError() + compositor.readAllStandardOutput()).right(2000).toStdString();
    }

    void TearDown() override
    {
        for (QProcess* p : {&tesmora, &compositor}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(10000)) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

    QString swaySocket() const
    {
        const QStringList found = QDir(runtime).entryList({"sway-ipc.*.sock"}, QDir::Files | QDir::System);
        return found.isEmpty() ? QString() : runtime + "/" + found.front();
    }

    // The compositor's socket: wayland-N, the first free N.
    QString display() const
    {
        for (const QString& name : QDir(runtime).entryList({"wayland-*"}, QDir::Files | QDir::System))
            if (!name.endsWith(".lock"))
                return name;
        return {};
    }

    // A program as the compositor's user, in its session, with a home and
    // settings of the test's own.
    void start(QProcess& process, const QString& program, const QStringList& arguments)
    {
        QProcessEnvironment environment;
        environment.insert("PATH", qEnvironmentVariable("PATH"));
        environment.insert("HOME", home.path());
        environment.insert("XDG_RUNTIME_DIR", runtime);
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        if (&process != &compositor) {
            environment.insert("WAYLAND_DISPLAY", display());
            environment.insert("SWAYSOCK", swaySocket());
        }
        environment.insert("QT_QPA_PLATFORM", "wayland");
        environment.insert("LIBGL_ALWAYS_SOFTWARE", "1");
        environment.insert("WLR_BACKENDS", "headless");
        environment.insert("WLR_RENDERER", "pixman");
        environment.insert("WLR_LIBINPUT_NO_DEVICES", "1");
        // Ended by a signal: leak reports at that moment are not tesmora's.
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        if (qEnvironmentVariableIsSet("UBSAN_OPTIONS"))
            environment.insert("UBSAN_OPTIONS", qEnvironmentVariable("UBSAN_OPTIONS"));
        process.setProcessEnvironment(environment);
        if (asRoot)
            process.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} +
                                         arguments);
        else
            process.start(program, arguments);
    }

    QByteArray output(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        start(process, program, arguments);
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            return {};
        return process.readAllStandardOutput();
    }

    std::vector<Node> windows()
    {
        std::vector<Node> found;
        collect(QJsonDocument::fromJson(output("swaymsg", {"-t", "get_tree"})).object(), &found);
        return found;
    }

    std::optional<Node> window(const QString& name)
    {
        for (const Node& node : windows())
            if (node.name == name)
                return node;
        return std::nullopt;
    }

    QImage screenshot() { return QImage::fromData(output("grim", {"-"}), "PNG"); }

    // Started, shown with a picture in it: the window named `name`.
    std::optional<Node> startShown(const QStringList& arguments, const QString& name)
    {
        start(tesmora, TESMORA_BINARY, arguments + QStringList{"--seed", "5"});
        if (!tesmora.waitForStarted(30000))
            return std::nullopt;
        std::optional<Node> shown;
        if (!waitPatiently([&] { return (shown = window(name)).has_value(); }))
            return std::nullopt;
        if (!waitPatiently([&] { return census(screenshot(), shown->rect).lit > 1000; }))
            return std::nullopt;
        return window(name);
    }

    // Types a key to the focused window. The virtual keyboard is added to
    // the seat when wtype starts, and a key it sends at once reaches the
    // window before the keyboard does: it waits 300 ms first.
    bool type(const QStringList& key) { return !output("wtype", QStringList{"-s", "300"} + key).isNull(); }

    // Types the key again until tesmora ends (the first may come before the
    // window has the keyboard); its exit status then.
    std::optional<int> typeUntilEnded(const QStringList& key)
    {
        const bool ended = waitPatiently([&] {
            type(key);
            return tesmora.waitForFinished(200);
        });
        if (!ended)
            return std::nullopt;
        return tesmora.exitStatus() == QProcess::NormalExit ? std::optional<int>(tesmora.exitCode()) : std::nullopt;
    }

    QTemporaryDir home;
    QString runtime;
    QProcess compositor;
    QProcess tesmora;
    bool asRoot = false;
};

TEST_F(WaylandHostTest, AWindowAppearsWithAPersistentPictureAndSignalsEndItWithinASecond)
{
    const struct {
        int signal;
        int status;  // the shell's 128 + signal
    } cases[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        const std::optional<Node> shown = startShown({}, "Tesmora");
        ASSERT_TRUE(shown) << "no window with a picture: " << tesmora.readAllStandardError().toStdString();
        // The picture is opaque, black where nothing was drawn: the
        // desktop's grey never shows through.
        // (A slow build may show a frame of the first size for a while.)
        Census inside;
        EXPECT_TRUE(waitPatiently([&] {
            inside = census(screenshot(), window("Tesmora").value_or(*shown).rect);
            return inside.background < inside.all / 100 && inside.lit > 1000;
        })) << inside.background << " of " << inside.all << " pixels show the desktop, " << inside.lit << " are lit";

        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(::kill(static_cast<pid_t>(tesmora.processId()), c.signal), 0);
        EXPECT_TRUE(tesmora.waitForFinished(1000)) << "still running after 1 s";
        EXPECT_LT(clock.elapsed(), 1000);
        tesmora.waitForFinished(kPatience);
        EXPECT_EQ(tesmora.exitStatus(), QProcess::CrashExit);
        EXPECT_TRUE(waitPatiently([&] { return !window("Tesmora"); })) << "the window outlived tesmora";
    }
}

TEST_F(WaylandHostTest, FullscreenCoversTheOutputAndAKeyEndsIt)
{
    const std::optional<Node> shown = startShown({"--fullscreen"}, "Tesmora");
    ASSERT_TRUE(shown) << tesmora.readAllStandardError().toStdString();
    EXPECT_TRUE(shown->fullscreen);
    EXPECT_EQ(shown->rect, QRect(0, 0, kOutputWidth, kOutputHeight));
    const Census whole = census(screenshot(), QRect(0, 0, kOutputWidth, kOutputHeight));
    EXPECT_EQ(whole.background, 0);
    EXPECT_GT(whole.lit, 1000);

    if (QStandardPaths::findExecutable("wtype").isEmpty())
        GTEST_SKIP() << "wtype is not installed (.ci/deps installs it): no key can be typed";
    EXPECT_EQ(typeUntilEnded({"x"}), 0);
}

TEST_F(WaylandHostTest, TheScreenShowsThePicturePixelForPixel)
{
    // A picture of random pixels, then a rectangle of it redrawn and marked
    // as changed (origin at the lower-left corner): on screen must be
    // exactly the picture the surface holds, rows in their order, no pixel
    // of the rectangle missing, none outside it lost.
    const struct {
        const char* what;
        QRect changed;
    } cases[] = {
        {"inside", QRect(37, 51, 101, 77)},
        {"at the top-right corner", QRect(kOutputWidth - 100, kOutputHeight - 70, 100, 70)},
        {"partly outside, lower left", QRect(-20, -10, 60, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect& r = c.changed;
        start(tesmora, PROBE_BINARY,
              {QString::number(r.x()), QString::number(r.y()), QString::number(r.width()), QString::number(r.height())});
        QByteArray written;
        QImage picture;
        ASSERT_TRUE(waitPatiently([&] {
            tesmora.waitForReadyRead(50);
            written += tesmora.readAllStandardOutput();
            const qsizetype line = written.indexOf('\n');
            if (line > 0 && written.size() - line - 1 >= written.left(line).toLongLong())
                picture = QImage::fromData(written.mid(line + 1), "PNG");
            return !picture.isNull() || tesmora.state() == QProcess::NotRunning;
        }));
        ASSERT_FALSE(picture.isNull()) << tesmora.readAllStandardError().toStdString();
        ASSERT_EQ(picture.size(), QSize(kOutputWidth, kOutputHeight));
        // Drawn with random alpha, the picture stays opaque: the window's
        // buffer is premultiplied ARGB.
        long translucent = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                translucent += qAlpha(picture.pixel(x, y)) != 255;
        EXPECT_EQ(translucent, 0);

        long differ = 0;
        QPoint first;
        EXPECT_TRUE(waitPatiently([&] {
            const QImage shown = screenshot().convertToFormat(QImage::Format_RGB32);
            if (shown.size() != picture.size())
                return false;
            differ = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    if ((shown.pixel(x, y) ^ picture.pixel(x, y)) & 0xffffff && differ++ == 0)
                        first = QPoint(x, y);
            return differ == 0;
        })) << differ << " pixels differ, the first at (" << first.x() << ", " << first.y() << ")";
        tesmora.kill();
        tesmora.waitForFinished();
    }
}

TEST_F(WaylandHostTest, TheSettingsOpenFromTheWindowAndAsThePurposeOfConfigure)
{
    if (QStandardPaths::findExecutable("wtype").isEmpty())
        GTEST_SKIP() << "wtype is not installed (.ci/deps installs it): no key can be typed";
    const QString sheet = QStringLiteral("Tesmora Settings");

    // s opens the sheet over the window, Escape closes it, q ends.
    ASSERT_TRUE(startShown({}, "Tesmora")) << tesmora.readAllStandardError().toStdString();
    ASSERT_TRUE(waitPatiently([&] { return window(sheet) || (type({"s"}) && window(sheet)); }));
    EXPECT_TRUE(window(sheet)->focused);
    ASSERT_TRUE(waitPatiently([&] { return !window(sheet) || (type({"-k", "Escape"}) && !window(sheet)); }));
    EXPECT_EQ(typeUntilEnded({"q"}), 0);

    // --configure: the sheet over a preview has the keyboard; Escape
    // cancels it, status 1.
    ASSERT_TRUE(startShown({"--configure"}, "Tesmora preview")) << tesmora.readAllStandardError().toStdString();
    ASSERT_TRUE(waitPatiently([&] { return window(sheet).has_value(); }));
    EXPECT_TRUE(window(sheet)->focused);
    EXPECT_EQ(typeUntilEnded({"-k", "Escape"}), 1);
}

}  // namespace
