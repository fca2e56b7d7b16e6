// SPDX-License-Identifier: MIT
#include "FpsOverlay.h"
#include "HeadlessChildSurface.h"
#include "HeadlessGLSurface.h"
#include "ParameterWalk.h"
#include "QtChildSurface.h"
#include "ScreenSaverDefaults.h"
#include "SheetLoader.h"
#include "TesmoraView.h"
#include "ViewHost.h"
#include "XTestWindow.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimer>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Mesa's software GLX driver leaves two small blocks behind when it is
// unloaded at exit; once unloaded, the leak checker cannot tell whose they
// are, and no suppression can name them. Kept loaded, they are its own.
void keepGLDriverLoaded()
{
    // Tries the usual driver paths in turn and stops at the first one that loads. If none exists,
    // the tests run without it. RTLD_NODELETE keeps the library mapped even after it is closed.
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
                             "/usr/lib/dri/swrast_dri.so"})
        if (dlopen(path, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL))
            return;
}

// One QApplication serves the whole suite: it is made in SetUpTestSuite and destroyed in
// TearDownTestSuite. Each test gets its own settings directory.
class HostWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        keepGLDriverLoaded();
        // argc and argv are static because QApplication requires them to stay valid for its whole
        // lifetime.
        static int argc = 1;
        static char name[] = "host_window_test";
        static char* argv[] = {name, nullptr};
        app() = std::make_unique<QApplication>(argc, argv);
    }
    static void TearDownTestSuite() { app().reset(); }
    // A function-local static holds the application, so it ends at the explicit reset in
    // TearDownTestSuite.
    static std::unique_ptr<QApplication>& app()
    {
        static std::unique_ptr<QApplication> a;
        return a;
    }

    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        // Points the settings store at this test's temporary directory. TearDown clears the path
        // again, because the directory is deleted with the fixture.
        ScreenSaverDefaults::setStorageDirectory(config.path().toStdString());
    }
    void TearDown() override { ScreenSaverDefaults::setStorageDirectory({}); }

    // Shows the slot's window and waits until the server has mapped it.
    static void showAndWait(ViewHost::Slot& slot)
    {
        // A null window means the host got no GL context on this display; the assertion stops the
        // test before the null pointer is used.
        ASSERT_NE(slot.window, nullptr) << "no GL context on this display";
        slot.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(slot.window));
    }

    // Grabs what the screen shows for the window and counts the pixels whose RGB is non-zero,
    // ignoring alpha, so an all-black window gives 0.
    static std::size_t litPixels(QWindow& window)
    {
        const QImage image = window.screen()->grabWindow(window.winId()).toImage();
        std::size_t lit = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                lit += (image.pixel(x, y) & 0xffffff) != 0;
        return lit;
    }

    QTemporaryDir config;
};

// Eight stepAll calls leave frameNum at 8, so each call advances an animating view by exactly one
// frame.
TEST_F(HostWindowTest, AWindowShowsTheSetAfterAFewFrames)
{
    ViewHost host(ViewHost::Kind::Window);
    auto& slot = host.addView(nullptr, QSize(320, 240), false);
    ASSERT_NO_FATAL_FAILURE(showAndWait(slot));
    EXPECT_TRUE(slot.view->isAnimating());

    for (int i = 0; i < 8; ++i)
        host.stepAll();
    EXPECT_EQ(slot.view->frameNum, 8u);
    EXPECT_GT(litPixels(*slot.window), 0u);
}

// Hiding stops the animation, and a step then leaves frameNum at 4. Showing again restarts it with
// a screen left black until the next step, which makes frameNum 5.
TEST_F(HostWindowTest, HiddenViewsStopAndShownViewsStartCleared)
{
    ViewHost host(ViewHost::Kind::Window);
    auto& slot = host.addView(nullptr, QSize(200, 150), false);
    ASSERT_NO_FATAL_FAILURE(showAndWait(slot));
    for (int i = 0; i < 4; ++i)
        host.stepAll();

    slot.window->hide();
    // Lets the hide reach the view before its state is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(slot.view->isAnimating());
    host.stepAll();  // a stopped view gets no frames
    EXPECT_EQ(slot.view->frameNum, 4u);

    slot.window->show();
    // The server reports the unmapping and the new mapping in turn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return slot.view->isAnimating(); }, 10000));
    EXPECT_EQ(litPixels(*slot.window), 0u);
    host.stepAll();
    EXPECT_EQ(slot.view->frameNum, 5u);
}

// The resize reaches the view asynchronously as new bounds. Afterwards _initedGL reads false.
TEST_F(HostWindowTest, AResizedWindowResizesItsView)
{
    ViewHost host(ViewHost::Kind::Window);
    auto& slot = host.addView(nullptr, QSize(200, 150), false);
    ASSERT_NO_FATAL_FAILURE(showAndWait(slot));
    host.stepAll();
    slot.window->resize(300, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return slot.view->bounds().size.width == 300.0f; }, 10000));
    EXPECT_EQ(slot.view->bounds().size.height, 100.0f);
    EXPECT_FALSE(slot.view->_initedGL);
}

// The picture lives in the view's memory (the GL here is llvmpipe) and a
// frame copies to the screen only what it changed: what the screen shows
// must still be the whole picture, with the marker over erased trails, at a
// size beyond any default and after a resize.
TEST_F(HostWindowTest, TheScreenShowsThePictureTheFramesDrew)
{
    // The test runs once with trailType 1 (fading) and once with 0 (erased); only erased trails
    // put the white marker over the picture.
    for (const int trailType : {1, 0}) {
        SCOPED_TRACE(trailType == 1 ? "fading trails" : "erased trails");
        {
            // The settings are written and synchronized in their own scope before the host exists.
            // Version, trail length, path and k are pinned so the picture does not depend on the
            // defaults.
            ScreenSaverDefaults store = ScreenSaverDefaults::defaultsForModuleWithName("Tesmora");
            store.setObject("Beta 1", "version");
            store.setInteger(trailType, "trailType");
            store.setInteger(20, "trailLength");
            store.setInteger(0, "pathType");
            store.setInteger(2, "k");
            ASSERT_TRUE(store.synchronize());
        }
        ViewHost host(ViewHost::Kind::Window);
        auto& slot = host.addView(nullptr, QSize(800, 600), false);
        ASSERT_NO_FATAL_FAILURE(showAndWait(slot));
        ASSERT_NE(slot.view->cpuPicture(), nullptr) << "llvmpipe keeps the picture in memory";
        const auto* surface = dynamic_cast<const QtChildSurface*>(slot.view->_glview);
        ASSERT_NE(surface, nullptr);

        // Compares the RGB of each screen pixel with the picture, except a 5x5 block at the
        // marker's corner, which must be white when trails are erased. The marker's py counts rows
        // from the bottom, so screen row y is turned into fromBottom = height - 1 - y; with a
        // height of 600, row 0 is 599. Requiring more than 1000 lit pixels keeps two black images
        // from passing.
        auto expectShown = [&](const char* when) {
            SCOPED_TRACE(when);
            QCoreApplication::processEvents();
            const QImage shown = slot.window->screen()->grabWindow(slot.window->winId()).toImage();
            const int width = slot.window->width(), height = slot.window->height();
            ASSERT_EQ(shown.size(), QSize(width, height));
            const CpuPicture& picture = *slot.view->cpuPicture();
            ASSERT_EQ(picture.width(), width);
            const MarkerCorner m = slot.view->mapping().markerCorner(slot.view->x, slot.view->y);
            std::size_t differ = 0, lit = 0, marker = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const int fromBottom = height - 1 - y;
                    const bool overMarker = trailType == 0 && x >= m.px && x < m.px + 5 && fromBottom >= m.py &&
                                            fromBottom < m.py + 5;
                    const QRgb want = overMarker ? 0xffffffffu : picture.shown(x, y);
                    const QRgb s = shown.pixel(x, y);
                    differ += qRed(s) != qRed(want) || qGreen(s) != qGreen(want) || qBlue(s) != qBlue(want);
                    lit += (want & 0xffffff) != 0;
                    marker += overMarker;
                }
            EXPECT_GT(lit, 1000u);
            EXPECT_EQ(differ, 0u);
            // The marker is counted only for erased trails, so the count is zero exactly when
            // trails fade.
            EXPECT_EQ(marker == 0, trailType != 0);
        };
        for (int i = 0; i < 30; ++i)
            host.stepAll();
        expectShown("after 30 frames");
        EXPECT_TRUE(surface->showsSharedPicture()) << "Xvfb reads the picture from the memory it is drawn in";
        // The check repeats at 900x500, wider and shorter than 800x600, after ten frames at the
        // new size.
        slot.window->resize(900, 500);
        ASSERT_TRUE(QTest::qWaitFor([&] { return slot.view->bounds().size.width == 900.0f; }, 10000));
        for (int i = 0; i < 10; ++i)
            host.stepAll();
        expectShown("after a resize and 10 frames");
    }
}

// Each case starts a fresh fullscreen host whose quit callback records the status; ended stays -1
// unless the host quits. A key press or a click ends it with 0, as does a long move, even as a
// single event. Two moves of one pixel from the start do not end it.
TEST_F(HostWindowTest, FullScreenEndsAtTheFirstInput)
{
    // Movements are measured from where the pointer was when the view
    // started; `from` is that place in the window's coordinates.
    struct Case {
        const char* name;
        std::function<void(QWindow*, QPoint from)> input;
        bool ends;
    };
    const Case cases[] = {
        {"key", [](QWindow* w, QPoint) { QTest::keyClick(w, Qt::Key_A); }, true},
        {"click", [](QWindow* w, QPoint) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(10, 10)); }, true},
        {"movement",
         [](QWindow* w, QPoint from) {
             QTest::mouseMove(w, from + QPoint(2, 0));
             QTest::mouseMove(w, from + QPoint(40, 30));
         },
         true},
        {"the first movement alone", [](QWindow* w, QPoint from) { QTest::mouseMove(w, from + QPoint(60, 40)); },
         true},
        {"a hand resting on the mouse",
         [](QWindow* w, QPoint from) {
             QTest::mouseMove(w, from + QPoint(1, 0));
             QTest::mouseMove(w, from + QPoint(1, 1));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHost host(ViewHost::Kind::Fullscreen);
        int ended = -1;
        host.setQuit([&](int status) { ended = status; });
        // QCursor::pos is global. It is turned into window coordinates only after the window is
        // shown, when its place on the screen is known.
        const QPoint pointer = QCursor::pos();
        auto& slot = host.addView(nullptr, QSize(160, 120), false);
        ASSERT_NO_FATAL_FAILURE(showAndWait(slot));
        host.stepAll();
        c.input(slot.window, slot.window->mapFromGlobal(pointer));
        EXPECT_EQ(ended, c.ends ? 0 : -1);
    }
}

// keyClick does not return while the modal sheet is open, so the checks run from a zero-delay
// timer that fires inside the dialog's event loop. The timer records the active modal dialog,
// steps the host once, and rejects the dialog so that keyClick can return. A one-frame advance
// shows that frames go on under the sheet.
TEST_F(HostWindowTest, KeySOpensTheSettingsModallyWhileFramesGoOn)
{
    ViewHost host(ViewHost::Kind::Window);
    auto& slot = host.addView(nullptr, QSize(160, 120), false);
    ASSERT_NO_FATAL_FAILURE(showAndWait(slot));

    QDialog* shown = nullptr;
    std::uint32_t framesWhileShown = 0;
    QTimer::singleShot(0, [&] {
        shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const std::uint32_t before = slot.view->frameNum;
        host.stepAll();
        framesWhileShown = slot.view->frameNum - before;
        if (shown)
            shown->reject();
    });
    QTest::keyClick(slot.window, Qt::Key_S);
    ASSERT_NE(shown, nullptr) << "the settings sheet did not open";
    EXPECT_EQ(shown, slot.view->configureSheet());
    EXPECT_EQ(framesWhileShown, 1u);
}

// --- the program, drawing into a window that this test made ---

QProcessEnvironment programEnvironment(const QString& config)
{
    // The child starts from this test's environment, so it inherits the display. XDG_CONFIG_HOME
    // points its settings at the test's directory, and XSCREENSAVER_WINDOW is removed so that only
    // a case which sets it on purpose supplies a window.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", config);
    environment.remove("XSCREENSAVER_WINDOW");
    // The program's own GLX driver leak at exit (see keepGLDriverLoaded) is
    // not this test's business; its code is leak-checked off-screen.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    return environment;
}

// Draws into a window the test created, once named by -window-id in text and once given through
// XSCREENSAVER_WINDOW in decimal together with -root. The window must start black, and after each
// run what the program drew must still be in it.
TEST_F(HostWindowTest, WindowIdDrawsIntoAForeignWindow)
{
    XTestWindow foreign(300, 200, 320, 240);
    ASSERT_TRUE(foreign.valid());
    ASSERT_EQ(foreign.litPixels(), 0u);

    for (const bool fromEnvironment : {false, true}) {
        SCOPED_TRACE(fromEnvironment ? "XSCREENSAVER_WINDOW" : "-window-id");
        QProcess program;
        QProcessEnvironment environment = programEnvironment(config.path());
        QStringList arguments{"--seed", "2", "--frames", "30"};
        if (fromEnvironment) {
            environment.insert("XSCREENSAVER_WINDOW", QString::number(foreign.id()));
            arguments << "-root";
        } else {
            arguments << "-window-id" << QString::fromStdString(foreign.idText());
        }
        program.setProcessEnvironment(environment);
        program.start(TESMORA_BINARY, arguments);
        // Two minutes at most for 30 frames; a hang fails the assertion instead of blocking the
        // suite.
        ASSERT_TRUE(program.waitForFinished(120000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        // The program's child window is gone; what it drew stays behind.
        EXPECT_GT(foreign.litPixels(), 0u);
    }
}

// With Mesa's drivers hidden from its loader there is no GL at all: the
// picture in memory still draws the animation, and only a GL asked for by
// name is refused, in a line that says what draws without one.
TEST_F(HostWindowTest, WithoutAGLDriverTheAnimationStillShows)
{
    // An empty directory given to the GL loaders as their driver search path, which leaves them no
    // driver to find.
    QTemporaryDir noDrivers;
    ASSERT_TRUE(noDrivers.isValid());
    struct Case {
        const char* renderer;
        int status;
    };
    // auto and cpu must still draw and exit with 0. gl must exit with 1, say why, and leave the
    // window black.
    const Case cases[] = {{"auto", 0}, {"cpu", 0}, {"gl", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer);
        // A fresh window for each case, so pixels from an earlier run cannot count for a later
        // one.
        XTestWindow foreign(300, 200, 320, 240);
        ASSERT_TRUE(foreign.valid());
        QProcess program;
        QProcessEnvironment environment = programEnvironment(config.path());
        environment.insert("LIBGL_DRIVERS_PATH", noDrivers.path());
        environment.insert("__EGL_VENDOR_LIBRARY_DIRS", noDrivers.path());
        program.setProcessEnvironment(environment);
        program.start(TESMORA_BINARY, {"--seed", "2", "--frames", "30", "--renderer", c.renderer, "-window-id",
                                       QString::fromStdString(foreign.idText())});
        ASSERT_TRUE(program.waitForFinished(120000));
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_EQ(program.exitCode(), c.status) << errors.toStdString();
        if (c.status == 0) {
            EXPECT_GT(foreign.litPixels(), 0u);
        } else {
            EXPECT_TRUE(errors.contains(QStringLiteral("tesmora: --renderer gl: no OpenGL context"))) << errors.toStdString();
            EXPECT_EQ(foreign.litPixels(), 0u);
        }
    }
}

// Both ids pass option parsing but fail at the server. Each case must exit with status 2 and print
// one line that starts with "tesmora: " and names the id and the reason. No settings may be
// written. 0x1fffffff is the highest id the parser accepts.
TEST_F(HostWindowTest, AWindowIdThatCannotBeDrawnIntoIsAUsageError)
{
    XTestWindow inputOnly(10, 10, 200, 100, XTestWindow::Kind::InputOnlyWindow);
    ASSERT_TRUE(inputOnly.valid());
    struct Case {
        const char* name;
        QString id;
        const char* says;
    };
    const Case cases[] = {
        {"no such window", "0x1fffffff", "no X11 window 0x1fffffff"},
        {"an InputOnly window, which shows nothing drawn into it", QString::fromStdString(inputOnly.idText()),
         "is InputOnly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess program;
        program.setProcessEnvironment(programEnvironment(config.path()));
        program.start(TESMORA_BINARY, {"-window-id", c.id});
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 2);
        const QByteArray err = program.readAllStandardError();
        EXPECT_TRUE(err.startsWith("tesmora: ") && err.count('\n') == 1) << err.toStdString();
        EXPECT_NE(err.indexOf(c.id.toUtf8()), -1) << err.toStdString();
        EXPECT_NE(err.indexOf(c.says), -1) << err.toStdString();
        EXPECT_FALSE(QFile::exists(config.path() + "/Tesmora.ini"));
    }
}

// --- what the host adds around its views: dialogs, messages, the frame
// interval and the frames-per-second figures ---

// Answers whatever modal window the host shows, as a user would: the
// settings sheet with `onSheet`, a message by reading and closing it.
struct ModalDriver {
    std::function<void(QDialog*)> onSheet;
    QDialog* sheet = nullptr;
    QRect sheetGeometry;
    QString message;
    QTimer timer;

    ModalDriver()
    {
        // Polls every 10 ms; the timer keeps firing inside the host's modal loops. A message box
        // is read and accepted. Any other visible modal dialog is recorded as the sheet, with its
        // geometry, and handed to onSheet.
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                message = box->text();
                box->accept();
            } else if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog != sheet && dialog->isVisible()) {
                sheet = dialog;
                sheetGeometry = dialog->geometry();
                onSheet(dialog);
            }
        });
        timer.start();
    }
};

void click(QDialog* sheet, const char* name)
{
    // The button is found by object name; a missing one fails with that name.
    auto* button = sheet->findChild<QAbstractButton*>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    // Radio buttons are clicked 8 pixels in from the left edge at half their height; other buttons
    // are clicked in their middle.
    const QPoint point = qobject_cast<QRadioButton*>(button) ? QPoint(8, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, point);
}

// configure returns 0 only when OK saved the settings. Cancel gives 1, and OK with a store that
// cannot be written gives 1 plus a message saying it could not be saved. Every case first clicks
// IBtrailTypeRow0, so the sheet has a change before the deciding button is pressed.
TEST_F(HostWindowTest, ConfigureAnswersZeroOnlyAfterOkSavedTheSettings)
{
    struct Case {
        const char* what;
        const char* button;
        bool storeBlocked;
        int status;
        const char* message;  // null: no message
    };
    const Case cases[] = {
        {"OK", "okButton", false, 0, nullptr},
        {"Cancel", "cancelButton", false, 1, nullptr},
        {"OK that cannot save", "okButton", true, 1, "could not be saved to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir store;
        ASSERT_TRUE(store.isValid());
        // A file where the store's directory should be: no one can write it.
        QFile blocker(store.filePath(QStringLiteral("blocker")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Storage under blocker/config cannot be created, because blocker is a plain file.
        ScreenSaverDefaults::setStorageDirectory(
            (c.storeBlocked ? store.filePath(QStringLiteral("blocker/config")) : store.path()).toStdString());

        ViewHost host(ViewHost::Kind::Embedded);
        auto& slot = host.addView(nullptr, QSize(320, 240), true);
        ASSERT_NO_FATAL_FAILURE(showAndWait(slot));
        ModalDriver driver;
        driver.onSheet = [&c](QDialog* sheet) {
            click(sheet, "IBtrailTypeRow0");
            click(sheet, c.button);
        };
        EXPECT_EQ(host.configure(slot), c.status);
        ASSERT_NE(driver.sheet, nullptr);
        EXPECT_EQ(c.message != nullptr, !driver.message.isEmpty()) << driver.message.toStdString();
        if (c.message) {
            EXPECT_TRUE(driver.message.contains(QLatin1String(c.message))) << driver.message.toStdString();
        }

        // The sheet stood over the middle of its view.
        const QPoint middle = slot.window->mapToGlobal(QPoint(160, 120));
        // Allows up to 2 pixels of Manhattan distance from (160, 120), the middle of the 320x240
        // view, for rounding.
        EXPECT_LE((driver.sheetGeometry.center() - middle).manhattanLength(), 2)
            << driver.sheetGeometry.center().x() << "," << driver.sheetGeometry.center().y();
    }
}

// With the sheet directory pointed at an empty directory, pressing S shows a message naming
// Tesmora.ui instead of a sheet, and configure then returns 1. Restore clears the override on
// every way out of the test, including a failed assertion.
TEST_F(HostWindowTest, AMissingSheetIsSaidOnTheScreen)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    setSheetDirectoryOverride(empty.path());
    struct Restore {
        ~Restore() { setSheetDirectoryOverride({}); }
    } restore;
    ViewHost host(ViewHost::Kind::Window);
    auto& slot = host.addView(nullptr, QSize(200, 150), false);
    ASSERT_NO_FATAL_FAILURE(showAndWait(slot));

    ModalDriver driver;
    driver.onSheet = [](QDialog* sheet) { sheet->reject(); };
    QTest::keyClick(slot.window, Qt::Key_S);
    EXPECT_TRUE(driver.message.contains(QStringLiteral("Tesmora.ui"))) << driver.message.toStdString();
    EXPECT_EQ(driver.sheet, nullptr);
    EXPECT_EQ(host.configure(slot), 1);
}

// Where the window last saw the pointer.
struct PointerSeen : QObject {
    // Records the position from move and enter events in window coordinates. It returns false, so
    // the window still receives each event.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove)
            at = static_cast<QMouseEvent*>(event)->position().toPoint();
        else if (event->type() == QEvent::Enter)
            at = static_cast<QEnterEvent*>(event)->position().toPoint();
        return false;
    }
    std::optional<QPoint> at;
};

// --mouse: the pointer over a view holds c at the plane point under it, the
// marker with it; when it leaves, c is where its path stands.
TEST_F(HostWindowTest, ThePointerSetsCWhileItIsOverTheView)
{
    struct Case {
        const char* name;
        ViewHost::Kind kind;
        std::uint32_t proportions;
        bool follow;
    };
    // Covers both proportion settings, an embedded preview, and a window without --mouse, where
    // the pointer must not move c.
    const Case cases[] = {
        {"a window", ViewHost::Kind::Window, 0, true},
        {"a window, true proportions", ViewHost::Kind::Window, 1, true},
        {"a preview in another program's window", ViewHost::Kind::Embedded, 0, true},
        {"without --mouse", ViewHost::Kind::Window, 0, false},
    };
    const QPoint at(80, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            ScreenSaverDefaults store = ScreenSaverDefaults::defaultsForModuleWithName("Tesmora");
            store.setObject("Beta 1", "version");
            // Every setting starts from its default value; then the trail type is set to erased
            // and the proportions to the case's value.
            for (const IntegerSetting& setting : kIntegerSettings)
                store.setInteger(setting.defaultValue, std::string(setting.key));
            store.setInteger(0, "trailType");  // the marker stands over the picture
            store.setInteger(static_cast<std::int32_t>(c.proportions), "proportions");
            ASSERT_TRUE(store.synchronize());
        }
        ViewHost host(c.kind);
        host.followPointer(c.follow);
        auto& slot = host.addView(nullptr, QSize(320, 240), false);
        ASSERT_NO_FATAL_FAILURE(showAndWait(slot));
        TesmoraView& view = *slot.view;
        host.stepAll();

        // The server's own pointer, so that it reports the entry, the
        // movement and the leaving as it would for a hand on the mouse.
        PointerSeen seen;
        slot.window->installEventFilter(&seen);
        QCursor::setPos(slot.window->mapToGlobal(at));
        // Waits until the window itself has seen the pointer at (80, 60), so the view has been
        // told before the checks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen.at == at; }, 10000));
        EXPECT_EQ(view.heldByPointer(), c.follow);
        host.stepAll();
        // walkParameter is given frameNum - 1, the index of the frame just stepped, to find where
        // the path alone would put c.
        const PlanePoint path = walkParameter(view.frameNum - 1, view.pathType, view.k, PlanePoint{});
        // Window y grows downward and the plane mapping's grows upward, so 60 from the top of a
        // 240-high view becomes 180 from the bottom.
        const PlanePoint under = view.mapping().planeAt(static_cast<float>(at.x()), 240.0f - static_cast<float>(at.y()));
        const PlanePoint want = c.follow ? under : path;
        EXPECT_EQ(view.x, want.x);
        EXPECT_EQ(view.y, want.y);
        if (c.follow) {
            // The marker's lower-left corner is at the pointer, give or take
            // the rounding of a pixel.
            const MarkerCorner m = view.mapping().markerCorner(view.x, view.y);
            EXPECT_LE(std::abs(m.px - at.x()), 1);
            EXPECT_LE(std::abs(m.py - (240 - at.y())), 1);
            QCoreApplication::processEvents();
            const QImage shown = slot.window->screen()->grabWindow(slot.window->winId()).toImage();
            int white = 0;
            for (int dy = 0; dy < 5; ++dy)
                for (int dx = 0; dx < 5; ++dx)
                    white += (shown.pixel(m.px + dx, 240 - 1 - (m.py + dy)) & 0xffffffu) == 0xffffffu;
            EXPECT_EQ(white, 25);
        }

        // (400, 300) lies outside the 320x240 window, so the pointer leaves it. After the leave,
        // the next frame puts c back on its path.
        QCursor::setPos(slot.window->mapToGlobal(QPoint(400, 300)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.heldByPointer(); }, 10000));
        host.stepAll();
        const PlanePoint onPath = walkParameter(view.frameNum - 1, view.pathType, view.k, PlanePoint{});
        EXPECT_EQ(view.x, onPath.x);
        EXPECT_EQ(view.y, onPath.y);
    }
}

TEST_F(HostWindowTest, TheDelayOptionSetsTheFrameInterval)
{
    struct Case {
        std::optional<std::uint32_t> delay;
        int milliseconds;
    };
    // The timer counts whole milliseconds; 0 is as fast as frames go.
    const Case cases[] = {{std::nullopt, 22}, {0, 0}, {400, 0}, {500, 1}, {22222, 22}, {100000, 100}, {10000000, 10000}};
    for (const Case& c : cases) {
        // 4242 is only a label for the unset case in the trace.
        SCOPED_TRACE(c.delay.value_or(4242));
        ViewHost host(ViewHost::Kind::Window);
        host.addView(nullptr, QSize(64, 48), false);
        host.setDelay(c.delay);
        // The interval is read after start, once the delay has been applied.
        host.start();
        EXPECT_EQ(host.frameInterval(), c.milliseconds);
    }
}

// The box stands over the picture, never in it: each frame shows it whole,
// and where a wider box of an earlier second stood the picture shows again.
TEST_F(HostWindowTest, TheFpsOverlayShowsTheLastSecondsFiguresInTheLowerLeftCorner)
{
    // A headless view drawing into memory, so the test can read both what the frames drew
    // (cpuPicture) and what the surface displays, without a screen.
    TesmoraView view(Rect{{0, 0}, {320, 240}}, false, HeadlessChildSurface::factory(PictureRenderer::Memory));
    view.setFrameSize(Size{320, 240});
    view.startAnimation();
    auto& surface = static_cast<HeadlessChildSurface&>(*view._glview);
    FpsOverlay overlay;
    using namespace std::chrono_literals;
    // The test passes in the clock and the CPU total itself, so the figures are exact. 100 frames
    // 10 ms apart, each with 5 ms of CPU, give 100.0 FPS and 50.0% CPU.
    FpsOverlay::Clock::time_point now{};
    std::chrono::nanoseconds cpu{};
    // A second of 100 frames, half of it spent on the CPU: nothing is shown
    // before it ends.
    for (int frame = 0; frame <= 100; ++frame) {
        // drawOver is called before each frame. The 101st call, at 1000 ms, is the first to close
        // a whole second, so it is the first to produce text.
        overlay.drawOver(view, now, cpu);
        view.animateOneFrame();
        if (frame < 100) {
            EXPECT_TRUE(overlay.text().isEmpty());
            EXPECT_TRUE(overlay.boxSize().isEmpty());
        }
        now += 10ms;
        cpu += 5ms;
    }
    EXPECT_EQ(overlay.text(), QStringLiteral("100.0 FPS\nCPU 50.0%"));
    const QSize wide = overlay.boxSize();
    ASSERT_FALSE(wide.isEmpty());

    // Then a second of four frames at 5%: a narrower box.
    now += 240ms;
    // The calls fall at 1250, 1500, 1750 and 2000 ms. The report at 2000 ms counts 4 frames since
    // the one at 1000 ms, and 50 ms of CPU (550 - 500), which gives 4.0 FPS and 5.0%.
    for (int frame = 0; frame < 4; ++frame) {
        overlay.drawOver(view, now, cpu);
        view.animateOneFrame();
        now += 250ms;
        cpu += 15ms;
    }
    EXPECT_EQ(overlay.text(), QStringLiteral("4.0 FPS\nCPU 5.0%"));
    const QSize box = overlay.boxSize();
    // Four digits fewer per line must give a narrower box, so the area the first box covered can
    // be checked below.
    ASSERT_LT(box.width(), wide.width());

    // 4 pixels in from the lower-left corner, white on opaque black,
    // whatever the frames drew there; beside it, the picture as it is.
    const QImage& shown = surface.display();
    const CpuPicture& picture = *view.cpuPicture();
    const int height = surface.pixelHeight();
    int white = 0, other = 0, stale = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < surface.pixelWidth(); ++x) {
            const int fromBottom = height - 1 - y;
            const QRgb s = shown.pixel(x, y);
            // inBox counts rows from the bottom, matching a box placed 4 pixels in from the
            // lower-left corner.
            const bool inBox = x >= 4 && x < 4 + box.width() && fromBottom >= 4 && fromBottom < 4 + box.height();
            if (inBox) {
                // Inside the box only greys are allowed, and the count of bright ones shows that
                // text was drawn.
                if (qRed(s) == qGreen(s) && qGreen(s) == qBlue(s))
                    white += qRed(s) > 128;
                else
                    ++other;
            } else if ((s & 0xffffff) != (picture.shown(x, y) & 0xffffff)) {
                ++stale;
            }
        }
    EXPECT_GT(white, 20);
    EXPECT_EQ(other, 0) << "the frame's colours show through the box";
    EXPECT_EQ(stale, 0) << "what the wider box covered stays";
}

}  // namespace
