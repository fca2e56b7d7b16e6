// SPDX-License-Identifier: MIT
// What the host adds around its views: the settings dialog and its
// messages, --configure's answer, the frame interval and the frames-per-
// second figures.
#include "FpsOverlay.h"
#include "HeadlessChildSurface.h"
#include "ScreenSaverDefaults.h"
#include "SheetLoader.h"
#include "TesmoraView.h"
#include "ViewHost.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// The whole suite shares one QApplication, created before the first test and destroyed after the
// last; each test gets its own settings directory.
class HostDialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QApplication keeps referring to argc and argv while it lives, so they are static here.
        static int argc = 1;
        static char name[] = "host_dialogs_test";
        static char* argv[] = {name, nullptr};
        app() = std::make_unique<QApplication>(argc, argv);
    }
    static void TearDownTestSuite() { app().reset(); }
    static std::unique_ptr<QApplication>& app()
    {
        static std::unique_ptr<QApplication> a;
        return a;
    }

    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        ScreenSaverDefaults::setStorageDirectory(config.path().toStdString());
    }
    void TearDown() override
    {
        // Both settings are put back, so a later test neither writes into this test's deleted
        // directory nor looks for sheets in it.
        ScreenSaverDefaults::setStorageDirectory({});
        setSheetDirectoryOverride({});
    }

    static void showAndWait(ViewHost::Slot& slot)
    {
        // The host leaves the window null when it could not make a GL context.
        ASSERT_NE(slot.window, nullptr) << "no GL context on this display";
        slot.window->setPosition(200, 150);
        slot.window->show();
        // Clicks and keys sent before the window is exposed could be lost.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(slot.window));
    }

    QTemporaryDir config;
};

// Answers whatever modal window the host shows, as a user would: the
// settings sheet with `onSheet`, a message by reading and closing it.
struct ModalDriver {
    // The test blocks in the host's modal calls, and this timer keeps firing inside their event
    // loops every 10 ms. It answers each new visible dialog once, since the dialog is remembered
    // in sheet, and keeps the text of any message box before accepting it.
    std::function<void(QDialog*)> onSheet;
    QDialog* sheet = nullptr;
    QRect sheetGeometry;
    QString message;
    QTimer timer;

    ModalDriver()
    {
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
    auto* button = sheet->findChild<QAbstractButton*>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    // A radio button is clicked 8 pixels in from its left edge at half its height; any other
    // button at its centre.
    const QPoint point = qobject_cast<QRadioButton*>(button) ? QPoint(8, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, point);
}

TEST_F(HostDialogsTest, ConfigureAnswersZeroOnlyAfterOkSavedTheSettings)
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
        // The blocked store lies below a plain file, so its directory cannot be made and saving
        // fails.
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
        // configure returns only once the sheet is closed. The driver has clicked through it by
        // then.
        EXPECT_EQ(host.configure(slot), c.status);
        ASSERT_NE(driver.sheet, nullptr);
        // A message appears exactly in the case that expects one.
        EXPECT_EQ(c.message != nullptr, !driver.message.isEmpty()) << driver.message.toStdString();
        if (c.message) {
            EXPECT_TRUE(driver.message.contains(QLatin1String(c.message))) << driver.message.toStdString();
        }

        // The sheet stood over the middle of its view.
        const QPoint middle = slot.window->mapToGlobal(QPoint(160, 120));
        // The window is 320x240, so (160, 120) is its middle in window coordinates; the sheet's
        // centre may be off by 2 pixels in all.
        EXPECT_LE((driver.sheetGeometry.center() - middle).manhattanLength(), 2)
            << driver.sheetGeometry.center().x() << "," << driver.sheetGeometry.center().y();
    }
}

TEST_F(HostDialogsTest, AMissingSheetIsSaidOnTheScreen)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    setSheetDirectoryOverride(empty.path());
    ViewHost host(ViewHost::Kind::Window);
    auto& slot = host.addView(nullptr, QSize(200, 150), false);
    ASSERT_NO_FATAL_FAILURE(showAndWait(slot));

    ModalDriver driver;
    driver.onSheet = [](QDialog* sheet) { sheet->reject(); };
    // With an empty sheet directory, pressing S brings a message naming the missing sheet file
    // instead of the sheet. configure then answers 1.
    QTest::keyClick(slot.window, Qt::Key_S);
    EXPECT_TRUE(driver.message.contains(QStringLiteral("Tesmora.ui"))) << driver.message.toStdString();
    EXPECT_EQ(driver.sheet, nullptr);
    EXPECT_EQ(host.configure(slot), 1);
}

TEST_F(HostDialogsTest, TheDelayOptionSetsTheFrameInterval)
{
    struct Case {
        std::optional<std::uint32_t> delay;
        int milliseconds;
    };
    // The timer counts whole milliseconds; 0 is as fast as frames go.
    const Case cases[] = {{std::nullopt, 22}, {0, 0}, {400, 0}, {500, 1}, {22222, 22}, {100000, 100}, {10000000, 10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay.value_or(4242));
        ViewHost host(ViewHost::Kind::Window);
        host.addView(nullptr, QSize(64, 48), false);
        host.setDelay(c.delay);
        host.start();
        EXPECT_EQ(host.frameInterval(), c.milliseconds);
    }
}

TEST_F(HostDialogsTest, TheFpsOverlayShowsTheLastSecondsFiguresInTheLowerLeftCorner)
{
    // The view draws into a headless surface, so no window or exposure is needed.
    TesmoraView view(Rect{{0, 0}, {320, 240}}, false, HeadlessChildSurface::factory());
    view.setFrameSize(Size{320, 240});
    view.startAnimation();
    FpsOverlay overlay;
    using namespace std::chrono_literals;
    // Times are made up from a fixed start, so the figures do not depend on how fast the test
    // runs.
    const FpsOverlay::Clock::time_point start{};
    // Five frames a quarter second apart, half of it spent on the CPU.
    for (int frame = 0; frame <= 4; ++frame) {
        view.animateOneFrame();
        overlay.drawOver(view, start + frame * 250ms, frame * 125ms);
        if (frame < 4) {
            EXPECT_TRUE(overlay.text().isEmpty());
            EXPECT_TRUE(overlay.boxSize().isEmpty());
        }
    }
    // Frames 0 to 4 span 1000 ms with four intervals, 4.0 FPS. The CPU time given at frame 4, 500
    // ms, is half of that span.
    EXPECT_EQ(overlay.text(), QStringLiteral("4.0 FPS\nCPU 50.0%"));
    const QSize box = overlay.boxSize();
    ASSERT_FALSE(box.isEmpty());

    // Drawn 4 pixels in from the lower-left corner, white on opaque black,
    // whatever the frame drew there; nothing drawn above it.
    auto& surface = static_cast<HeadlessChildSurface&>(*view._glview);
    const auto pixels = surface.readPixels();
    const int width = surface.pixelWidth(), height = surface.pixelHeight();
    // Rows are counted up from the bottom edge, at four bytes a pixel, so the loops walk the box
    // starting 4 pixels in from the lower-left corner.
    auto at = [&](int x, int yFromBottom) { return &pixels[4 * ((height - 1 - yFromBottom) * width + x)]; };
    int white = 0, other = 0;
    for (int y = 4; y < 4 + box.height(); ++y)
        for (int x = 4; x < 4 + box.width(); ++x) {
            const std::uint8_t* p = at(x, y);
            // Text and background are both grey, with equal channels, and bright ones count as
            // text. Any pixel with unequal channels can only come from the frame.
            if (p[0] == p[1] && p[1] == p[2])
                white += p[0] > 128;
            else
                ++other;
        }
    EXPECT_GT(white, 20);
    EXPECT_EQ(other, 0) << "the frame's colours show through the box";
}

}  // namespace
