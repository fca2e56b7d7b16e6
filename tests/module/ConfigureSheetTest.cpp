// SPDX-License-Identifier: MIT
#include "HeadlessChildSurface.h"
#include "ParameterWalk.h"
#include "ScreenSaverDefaults.h"
#include "SheetLoader.h"
#include "TesmoraView.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds the QApplication on the first call and returns that same object on every later call. argc
// and argv are static because Qt requires both to stay valid for as long as the application object
// lives.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "ConfigureSheetTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Listed as the first base, so the QApplication exists before ::testing::Test and before any
// fixture member is constructed.
struct WithApplication {
    WithApplication() { application(); }
};

using StoreLines = std::map<std::string, std::string>;

// The five keys that store() writes. The integers are signed, so a test can put -1 into the store
// the way a hand edit would.
struct StoredSettings {
    const char* version;
    int trailType, trailLength, pathType, k;
};

class ConfigureSheetTest : private WithApplication, public ::testing::Test {
protected:
    // Points the settings store and the sheet lookup at two fresh temporary directories, then
    // copies the real description into the sheet directory. Each test therefore starts with an
    // empty store and a loadable sheet.
    void SetUp() override
    {
        ASSERT_TRUE(storeDir.isValid() && sheetDir.isValid());
        ScreenSaverDefaults::setStorageDirectory(storeDir.path().toStdString());
        setSheetDirectoryOverride(sheetDir.path());
        installDescription(description());
    }
    // Hands both setters empty values before the temporary directories are deleted along with the
    // fixture.
    void TearDown() override
    {
        ScreenSaverDefaults::setStorageDirectory(std::string());
        setSheetDirectoryOverride(QString());
    }

    // Reads the description from the source tree. If the open fails, the failure is recorded and
    // readAll returns an empty array.
    static QByteArray description()
    {
        QFile file(QStringLiteral(TESMORA_SHEET_SOURCE_DIR "/Tesmora.ui"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    // Truncates the file first, so a shorter text fully replaces a longer one. The ASSERT inside
    // this void helper leaves only the helper, not the calling test.
    void installDescription(const QByteArray& text)
    {
        QFile file(sheetDir.filePath(QStringLiteral("Tesmora.ui")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Writes through the same defaults API the view uses, then requires synchronize() to succeed,
    // so the file exists before any view reads it.
    static void store(const StoredSettings& s)
    {
        ScreenSaverDefaults defaults = ScreenSaverDefaults::defaultsForModuleWithName("Tesmora");
        defaults.setObject(s.version, "version");
        defaults.setInteger(s.trailType, "trailType");
        defaults.setInteger(s.trailLength, "trailLength");
        defaults.setInteger(s.pathType, "pathType");
        defaults.setInteger(s.k, "k");
        ASSERT_TRUE(defaults.synchronize());
    }

    // The store file as it stands, one entry per key=value line.
    StoreLines storeLines() const
    {
        // A missing file gives an empty map. Lines without '=', such as a section header, are
        // skipped.
        QFile file(storeDir.filePath(QStringLiteral("Tesmora.ini")));
        StoreLines lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // The key ends at the first '=', so "a=b=c" gives key "a" the value "b=c". A line that
            // starts with '=' (equals is 0) is skipped. A later duplicate key overwrites an
            // earlier one.
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                lines[line.left(equals).toStdString()] = line.mid(equals + 1).toStdString();
        }
        return lines;
    }

    // A 64x48 view drawn on a headless surface. The preview flag decides whether the view follows
    // the sheet live (see the preview test near the end).
    static std::unique_ptr<TesmoraView> makeView(bool preview = false)
    {
        auto view = std::make_unique<TesmoraView>(Rect{{0, 0}, {64, 48}}, preview, HeadlessChildSurface::factory());
        view->setFrameSize(Size{64, 48});
        return view;
    }

    // Counts pixels with any nonzero red, green or blue byte, stepping four bytes per pixel and
    // ignoring alpha. For example, bytes {0,0,0,255, 0,3,0,255} give 1.
    static std::size_t litPixels(TesmoraView& view)
    {
        // The downcast holds because every view in these tests comes from makeView, which always
        // passes the headless factory.
        const auto pixels = static_cast<HeadlessChildSurface&>(*view._glview).readPixels();
        std::size_t lit = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
        return lit;
    }

    // Searches all descendants by object name. When nothing matches, it records a failure that
    // names the widget and returns null.
    template <class Widget> static Widget* control(QDialog* sheet, const char* name)
    {
        auto* widget = sheet->findChild<Widget*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Near the left edge: a radio button may be wider than its indicator and
    // label, and a click beside the label does nothing.
    static void click(QDialog* sheet, const char* name)
    {
        // The click point is x = 8 at mid-height for radio buttons and the centre of the button
        // for everything else.
        QAbstractButton* button = control<QAbstractButton>(sheet, name);
        const QPoint point = qobject_cast<QRadioButton*>(button) ? QPoint(8, button->height() / 2) : button->rect().center();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, point);
    }
    // Types a number into a spin box the way a user replaces its text.
    static void type(QSpinBox* box, int value)
    {
        // Without focus the key events would go to the box but never edit its text.
        box->setFocus();
        // Ctrl+A selects the whole text, so the digits that follow replace it instead of being
        // added to it.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::number(value));
    }

    // What the sheet shows: checked row of each matrix (-1 none), the two
    // integer controls and the k field.
    struct Shown {
        // The defaulted == compares all five members, so a single EXPECT_EQ checks the whole
        // sheet.
        int trailRow, trailLength, pathRow, k;
        QString kText;
        bool operator==(const Shown&) const = default;
    };
    static Shown shown(QDialog* sheet)
    {
        // Rows are named prefix plus 0, 1 or 2. The first checked row wins, and -1 means no row in
        // that group is checked.
        auto row = [sheet](const char* name) {
            for (int r = 0; r < 3; ++r)
                if (control<QRadioButton>(sheet, (name + std::to_string(r)).c_str())->isChecked())
                    return r;
            return -1;
        };
        // The stepper is read as a value and as text, so a field whose display has not caught up
        // with its value fails the comparison.
        return Shown{row("IBtrailTypeRow"), control<QSpinBox>(sheet, "IBtrailLength")->value(),
                     row("IBpathTypeRow"), control<QSpinBox>(sheet, "IBkStepper")->value(),
                     control<QSpinBox>(sheet, "IBkStepper")->text()};
    }

    // Counts top-level widgets named configureSheet. Tests use it to catch a second sheet built at
    // a later opening, or a half-loaded one left behind after a failure.
    static int sheetWindows()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return static_cast<int>(std::count_if(windows.begin(), windows.end(), [](QWidget* w) {
            return w->objectName() == QLatin1String("configureSheet");
        }));
    }

    // Removed, together with the files inside it, when the fixture is destroyed.
    QTemporaryDir storeDir;
    QTemporaryDir sheetDir;
};

// Orders the four integers as every array comparison below expects. The version and proportions
// are left out.
std::array<std::uint32_t, 4> settingsOf(const TesmoraSettings& s)
{
    return {s.trailType, s.trailLength, s.pathType, s.k};
}

// The view reads the stored values at construction, and the first opening shows exactly those: row
// 0, length 35, row 1, k 5.
TEST_F(ConfigureSheetTest, LoadsOnceAndShowsTheViewsCurrentValuesAtEveryOpening)
{
    store({"Beta 1", 0, 35, 1, 5});
    auto view = makeView();
    EXPECT_TRUE(view->hasConfigureSheet());
    QDialog* sheet = view->configureSheet();
    ASSERT_NE(sheet, nullptr) << view->configureSheetError();
    EXPECT_EQ(shown(sheet), (Shown{0, 35, 1, 5, QStringLiteral("5")}));

    // The description is read once: later openings do without it.
    ASSERT_TRUE(QFile::remove(sheetDir.filePath(QStringLiteral("Tesmora.ui"))));

    // The user plays with the controls and goes away without OK; meanwhile
    // the view's fields change. The next opening shows the fields, not the
    // controls' leftovers nor the store.
    sheet->show();
    // These edits are never accepted, so they must not survive into the next opening.
    click(sheet, "IBtrailTypeRow1");
    click(sheet, "IBpathTypeRow0");
    type(control<QSpinBox>(sheet, "IBtrailLength"), 99);
    sheet->hide();
    view->trailType = 1;
    view->trailLength = 12;
    // The largest unsigned value, which the next opening must show in path row 2.
    view->pathType = 4294967295u;
    view->k = 7;
    // The same dialog comes back, and sheetWindows() below confirms that no second window was
    // built.
    ASSERT_EQ(view->configureSheet(), sheet);
    EXPECT_EQ(shown(sheet), (Shown{1, 12, 2, 7, QStringLiteral("7")}));
    EXPECT_EQ(sheetWindows(), 1);
}

// Trail length 5000 comes down to the top of its range, 1000. k -1 reads as 4294967295 and comes
// down to 20. Both types stay as stored.
TEST_F(ConfigureSheetTest, OffersTheDeclaredRangesAndShowsWhatOkWouldApply)
{
    // Values the sheet cannot produce come from a hand-edited store; the
    // view runs the numbers within the sheet's ranges (a stored -1 is
    // 4294967295, past the top) and the types as they are.
    store({"Beta 1", 7, 5000, -1, -1});
    auto view = makeView();
    EXPECT_EQ(settingsOf(*view), (std::array<std::uint32_t, 4>{7, 1000, 4294967295u, 20}));
    QDialog* sheet = view->configureSheet();
    ASSERT_NE(sheet, nullptr) << view->configureSheetError();
    // Trail type 7 erases nothing and a path type of -1 leaves c still:
    // the rows of what runs.
    EXPECT_EQ(shown(sheet), (Shown{2, 1000, 2, 20, QStringLiteral("20")}));
    // The ranges tested below are the ones the view clamps stored numbers to.
    auto* length = control<QSpinBox>(sheet, "IBtrailLength");
    auto* stepper = control<QSpinBox>(sheet, "IBkStepper");
    EXPECT_EQ(std::pair(length->minimum(), length->maximum()), std::pair(1, 1000));
    EXPECT_EQ(std::pair(stepper->minimum(), stepper->maximum()), std::pair(0, 20));

    // OK takes what the controls show; a row left as it opened gives back
    // the value it stood for, never a number of its own.
    sheet->show();
    // Nothing is touched before OK, so the applied values must equal the ones the view opened
    // with.
    click(sheet, "okButton");
    EXPECT_EQ(settingsOf(*view), (std::array<std::uint32_t, 4>{7, 1000, 4294967295u, 20}));
    const StoreLines saved = storeLines();
    // The store writes the path type as signed text, so 4294967295 comes back as "-1".
    EXPECT_EQ(std::vector<std::string>({saved.at("trailType"), saved.at("trailLength"), saved.at("pathType"), saved.at("k")}),
              std::vector<std::string>({"7", "1000", "-1", "20"}));
}

// Each case stores a type, clicks rows in turn, presses OK, then checks the view's fields and the
// stored text.
TEST_F(ConfigureSheetTest, AChoiceTheSheetHasNoRowForIsNeverWrittenUnlessChosen)
{
    struct Case {
        const char* what;
        StoredSettings stored;
        // Unused slots are null and are skipped when the clicks are replayed.
        const char* clicks[2];  // rows clicked in turn before OK
        std::uint32_t trailType, pathType;
    };
    // The "and back" case leaves trail row 2 checked as it opened, and trail type 7 is kept
    // instead of becoming 2. In the "lasting trails" case, clicking row 2 from types 1 and 0 gives
    // 2 for both.
    const Case cases[] = {
        {"untouched", {"Beta 1", 7, 20, -1, 2}, {}, 7, 4294967295u},
        {"another row and back", {"Beta 1", 7, 20, 5, 2}, {"IBtrailTypeRow0", "IBtrailTypeRow2"}, 7, 5},
        {"the row of lasting trails chosen", {"Beta 1", 1, 20, 0, 2}, {"IBtrailTypeRow2", "IBpathTypeRow2"}, 2, 2},
        {"a named row chosen", {"Beta 1", 7, 20, -1, 2}, {"IBtrailTypeRow1", "IBpathTypeRow1"}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store(c.stored);
        auto view = makeView();
        QDialog* sheet = view->configureSheet();
        ASSERT_NE(sheet, nullptr) << view->configureSheetError();
        sheet->show();
        for (const char* row : c.clicks)
            if (row)
                click(sheet, row);
        click(sheet, "okButton");
        EXPECT_EQ(view->trailType, c.trailType);
        EXPECT_EQ(view->pathType, c.pathType);
        const StoreLines saved = storeLines();
        // The expected text is the 32-bit signed reading of the field, so 4294967295 must appear
        // as "-1".
        EXPECT_EQ(saved.at("trailType"), std::to_string(static_cast<std::int32_t>(c.trailType)));
        EXPECT_EQ(saved.at("pathType"), std::to_string(static_cast<std::int32_t>(c.pathType)));
    }
}

// Uses the defaults from the fresh store and checks the text that each typed number leaves in the
// two boxes.
TEST_F(ConfigureSheetTest, KTakesTypingAndTheLengthNamesItsUnit)
{
    auto view = makeView();
    QDialog* sheet = view->configureSheet();
    ASSERT_NE(sheet, nullptr) << view->configureSheetError();
    sheet->show();
    auto* k = control<QSpinBox>(sheet, "IBkStepper");
    auto* length = control<QSpinBox>(sheet, "IBtrailLength");
    struct Case {
        int typedK, typedLength;
        const char* kText;
        const char* lengthText;
    };
    // The length box adds " frame" for 1 and " frames" otherwise. k shows bare digits, including
    // the range ends 0 and 20.
    const Case cases[] = {
        {15, 1, "15", "1 frame"},
        {0, 2, "0", "2 frames"},
        {20, 1000, "20", "1000 frames"},
        {7, 21, "7", "21 frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kText);
        type(k, c.typedK);
        type(length, c.typedLength);
        EXPECT_EQ(k->text(), QLatin1String(c.kText));
        EXPECT_EQ(length->text(), QLatin1String(c.lengthText));
    }
    // Past the range, the digit is refused: the field keeps showing what OK
    // will save.
    type(k, 99);
    // The first 9 is accepted. A second 9 would make 99, past the top of 20, so the field keeps
    // "9".
    EXPECT_EQ(k->text(), QStringLiteral("9"));
    click(sheet, "okButton");
    // OK applies the final typed values: k 9 and the length 21 from the last case.
    EXPECT_EQ(view->k, 9u);
    EXPECT_EQ(view->trailLength, 21u);
    EXPECT_EQ(storeLines().at("k"), "9");
}

TEST_F(ConfigureSheetTest, StepperShowsItsValueAtOnceAndCancelOrEscapeDiscardIt)
{
    // Building the view has already written the defaults to the store, so the comparison baseline
    // exists before any OK.
    auto view = makeView(); // a new store: the defaults, k 2
    const StoreLines before = storeLines();
    // before is the baseline that neither Cancel nor Escape may change.
    ASSERT_EQ(before.at("k"), "2");
    struct Ending {
        const char* what;
        void (*end)(QDialog*);
    };
    const std::vector<Ending> endings = {
        {"Cancel", [](QDialog* sheet) { click(sheet, "cancelButton"); }},
        {"Escape", [](QDialog* sheet) { QTest::keyClick(control<QSpinBox>(sheet, "IBkStepper"), Qt::Key_Escape); }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        QDialog* sheet = view->configureSheet();
        ASSERT_NE(sheet, nullptr) << view->configureSheetError();
        sheet->show();
        auto* stepper = control<QSpinBox>(sheet, "IBkStepper");
        QLineEdit* field = stepper->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        stepper->setFocus();
        // Up and Down step k by one. PageUp steps by ten, so 3 becomes 13. Each text is checked
        // right after its key.
        const std::vector<std::pair<Qt::Key, const char*>> presses = {
            {Qt::Key_Up, "3"}, {Qt::Key_Up, "4"}, {Qt::Key_Down, "3"}, {Qt::Key_PageUp, "13"}};
        for (auto [key, text] : presses) {
            QTest::keyClick(stepper, key);
            EXPECT_EQ(field->text(), QLatin1String(text));
        }
        // The field changes at once, but a screen view keeps its own k until OK.
        EXPECT_EQ(view->k, 2u);
        ending.end(sheet);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(view->k, 2u);
        EXPECT_EQ(storeLines(), before);
        sheet = view->configureSheet();
        // The reopened sheet shows the defaults again (trail row 1, length 20, path row 0, k 2),
        // not the 13 left in the field.
        EXPECT_EQ(shown(sheet), (Shown{1, 20, 0, 2, QStringLiteral("2")}));
    }
}

TEST_F(ConfigureSheetTest, OkSavesExactlyTheIntegersAndTheViewFollowsAtItsNextFrame)
{
    // Runs one frame before any change, so the frame count and position that the new path
    // continues from are already set.
    auto view = makeView(); // defaults: fading trails of 20, Lissajous path, k 2
    view->animateOneFrame();
    // Keys that OK must leave alone: another version than the view read, and
    // one it knows nothing of.
    {
        ScreenSaverDefaults defaults = ScreenSaverDefaults::defaultsForModuleWithName("Tesmora");
        defaults.setObject("Beta 2", "version");
        defaults.setObject("kept", "note");
        ASSERT_TRUE(defaults.synchronize());
    }
    // The baseline holds the foreign version and the note. Only the five keys set below may differ
    // from it after OK.
    StoreLines expected = storeLines();

    QDialog* sheet = view->configureSheet();
    ASSERT_NE(sheet, nullptr) << view->configureSheetError();
    // Driven from inside the modal loop, as a user would; a sheet that OK
    // failed to end is ended here so that the test reports it instead of
    // waiting forever.
    QTimer::singleShot(0, sheet, [sheet] {
        click(sheet, "IBtrailTypeRow0");
        type(control<QSpinBox>(sheet, "IBtrailLength"), 50);
        click(sheet, "IBpathTypeRow1");
        // One step up from the default k 2 gives 3.
        QTest::keyClick(control<QSpinBox>(sheet, "IBkStepper"), Qt::Key_Up);
        click(sheet, "IBproportionsRow1");
        click(sheet, "okButton");
        // OK should already have hidden the sheet, so this only runs when OK did not end it.
        if (sheet->isVisible())
            sheet->done(-1);
    });
    EXPECT_EQ(sheet->exec(), QDialog::Accepted);

    // The view holds the new values right after exec() returns, with no frame run in between.
    EXPECT_EQ(view->trailType, 0u);
    EXPECT_EQ(view->trailLength, 50u);
    EXPECT_EQ(view->pathType, 1u);
    EXPECT_EQ(view->k, 3u);
    EXPECT_EQ(view->proportions, 1u);
    expected["trailType"] = "0";
    expected["trailLength"] = "50";
    expected["pathType"] = "1";
    expected["k"] = "3";
    expected["proportions"] = "1";
    EXPECT_EQ(storeLines(), expected);

    // The next frame walks the rose of k 3 from where the frame count stands
    // and records its points in the new ring.
    const std::uint32_t frame = view->frameNum;
    // The position before the frame, which the expected point from walkParameter starts from.
    const PlanePoint before{view->x, view->y};
    view->animateOneFrame();
    // The expected point is computed with path type 1 and k 3, the values chosen on the sheet.
    const PlanePoint rose = walkParameter(frame, 1, 3, before);
    EXPECT_EQ(view->x, rose.x);
    EXPECT_EQ(view->y, rose.y);
    // Trail type 0 keeps a ring of the chosen length, 50 frames' worth of slots.
    EXPECT_EQ(view->fractal->ptbufMax, 50u * Julia::kSlotsPerFrame);
    EXPECT_GT(view->fractal->pt, 8000u);

    // A view made later reads what OK saved (once the store holds the
    // version it knows again).
    {
        // Writes back the version the earlier block replaced, so a new view reads the saved
        // integers.
        ScreenSaverDefaults defaults = ScreenSaverDefaults::defaultsForModuleWithName("Tesmora");
        defaults.setObject("Beta 1", "version");
        ASSERT_TRUE(defaults.synchronize());
    }
    auto later = makeView();
    EXPECT_EQ(settingsOf(*later), (std::array<std::uint32_t, 4>{0, 50, 1, 3}));
}

// A ring exists only for trail type 0, sized length times kSlotsPerFrame. Each case checks that OK
// allocates, releases or renews the ring to match the new type and length.
TEST_F(ConfigureSheetTest, OkKeepsTheTrailRingInStepWithTheTrailType)
{
    struct Case {
        const char* what;
        int oldType;
        const char* clickRow; // null: leave the matrix as the sheet shows it
        int newLength;
        std::uint32_t newType;
        // The number of frames the ring must hold after OK; 0 means both buffers must be null.
        std::uint32_t ringLength; // 0: no ring
    };
    // In the "no erasing" cases the stored type is 2 or 7. The first case keeps length 20 and
    // still expects a fresh ring, not the old one.
    const std::vector<Case> cases = {
        {"erased to erased, same length: a new, cleared ring", 0, "IBtrailTypeRow0", 20, 0, 20},
        {"erased to erased, shorter", 0, "IBtrailTypeRow0", 5, 0, 5},
        {"erased to fading: released", 0, "IBtrailTypeRow1", 20, 1, 0},
        {"fading to erased: allocated", 1, "IBtrailTypeRow0", 7, 0, 7},
        {"fading to fading: none", 1, "IBtrailTypeRow1", 9, 1, 0},
        {"no erasing, to no erasing: none", 2, nullptr, 9, 2, 0},
        {"no erasing to erased: allocated", 7, "IBtrailTypeRow0", 9, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store({"Beta 1", c.oldType, 20, 0, 2});
        auto view = makeView();
        Julia& engine = *view->fractal;
        // Before any OK, only a stored trail type 0 gives a ring, of 20 frames.
        ASSERT_EQ(engine.ptbufMax, c.oldType == 0 ? 20u * Julia::kSlotsPerFrame : 0u);
        if (engine.ptbufMax) {
            // What frames would have left in the ring.
            std::fill_n(engine.xptbuf.get(), engine.ptbufMax, 0xdeadbeefu);
            std::fill_n(engine.yptbuf.get(), engine.ptbufMax, 0xdeadbeefu);
            engine.pt = 12345;
        }
        QDialog* sheet = view->configureSheet();
        ASSERT_NE(sheet, nullptr) << view->configureSheetError();
        sheet->show();
        if (c.clickRow)
            click(sheet, c.clickRow);
        // Return in the length box presses OK, the sheet's default button.
        auto* length = control<QSpinBox>(sheet, "IBtrailLength");
        type(length, c.newLength);
        // Typing does not apply anything by itself. The sheet closing afterwards shows that Return
        // pressed OK.
        QTest::keyClick(length, Qt::Key_Return);
        EXPECT_FALSE(sheet->isVisible());

        EXPECT_EQ(view->trailType, c.newType);
        EXPECT_EQ(view->trailLength, static_cast<std::uint32_t>(c.newLength));
        // The view's length and the ring's own trailLength must agree after OK.
        EXPECT_EQ(engine.ptbufMax, c.ringLength * Julia::kSlotsPerFrame);
        EXPECT_EQ(engine.trailLength, c.ringLength);
        if (c.ringLength == 0) {
            EXPECT_EQ(engine.xptbuf, nullptr);
            EXPECT_EQ(engine.yptbuf, nullptr);
            continue;
        }
        ASSERT_NE(engine.xptbuf, nullptr);
        ASSERT_NE(engine.yptbuf, nullptr);
        // A new ring starts at index 0 with every slot zero.
        EXPECT_EQ(engine.pt, 0u);
        const std::uint32_t* xs = engine.xptbuf.get();
        const std::uint32_t* ys = engine.yptbuf.get();
        EXPECT_TRUE(std::all_of(xs, xs + engine.ptbufMax, [](std::uint32_t v) { return v == 0; }));
        EXPECT_TRUE(std::all_of(ys, ys + engine.ptbufMax, [](std::uint32_t v) { return v == 0; }));
    }
}

// Each case breaks the description after the view is built, checks that no sheet opens and the
// error names the reason, then restores the description and expects the very next request to
// succeed.
TEST_F(ConfigureSheetTest, NoSheetWhileTheDescriptionIsMissingOrUnfitAndTheNextRequestTriesAgain)
{
    struct Case {
        const char* what;
        QByteArray text; // empty: no description at all
        const char* reason;
    };
    // Renaming a control in the real description keeps the file valid but makes that control
    // impossible to find.
    QByteArray noStepper = description();
    noStepper.replace("name=\"IBkStepper\"", "name=\"kArrows\"");
    QByteArray noOk = description();
    noOk.replace("name=\"okButton\"", "name=\"acceptButton\"");
    // The expected reason is the file name when the file is missing, and the control's name
    // otherwise.
    const std::vector<Case> cases = {
        {"missing", QByteArray(), "Tesmora.ui"},
        {"without the k stepper", noStepper, "IBkStepper (spin box)"},
        {"without the OK button", noOk, "okButton"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store({"Beta 1", 0, 30, 1, 4});
        auto view = makeView();
        // SetUp installed a valid description, which is removed here so the case alone decides
        // what the sheet directory holds.
        QFile::remove(sheetDir.filePath(QStringLiteral("Tesmora.ui")));
        if (!c.text.isEmpty())
            installDescription(c.text);

        // A view still reports that it has a sheet even while loading it fails.
        EXPECT_TRUE(view->hasConfigureSheet());
        EXPECT_EQ(view->configureSheet(), nullptr);
        EXPECT_NE(view->configureSheetError().find(c.reason), std::string::npos) << view->configureSheetError();
        EXPECT_EQ(sheetWindows(), 0) << "nothing half loaded stays behind";
        // Actions that arrive without a sheet change nothing.
        view->configureSheetOK(nullptr);
        // The three sheet actions are given a null sender and must not change the view's settings
        // or its ring.
        view->configureSheetCancel(nullptr);
        view->updateConfigureSheet(nullptr);
        // The stored values (0, 30, 1, 4) are still in the view, and trail type 0 keeps its
        // 30-frame ring.
        EXPECT_EQ(settingsOf(*view), (std::array<std::uint32_t, 4>{0, 30, 1, 4}));
        EXPECT_EQ(view->fractal->ptbufMax, 30u * Julia::kSlotsPerFrame);

        // Restores the real description. A failed load must not be cached, or the next request
        // would return null again.
        installDescription(description());
        QDialog* sheet = view->configureSheet();
        ASSERT_NE(sheet, nullptr) << view->configureSheetError();
        // A successful load clears the error left by the failed one.
        EXPECT_TRUE(view->configureSheetError().empty());
        EXPECT_EQ(shown(sheet), (Shown{0, 30, 1, 4, QStringLiteral("4")}));
        sheet->show();
        click(sheet, "okButton");
        EXPECT_FALSE(sheet->isVisible());
    }
}

// Runs every ending with a preview view and with a screen view, eight runs in all.
TEST_F(ConfigureSheetTest, APreviewFollowsTheSheetAtOnceAndCancelGivesBackWhatItHad)
{
    using Settings = std::array<std::uint32_t, 4>;
    // stored is what the store holds at the start of each run. chosen is what the clicks and
    // typing below select.
    const Settings stored{1, 20, 0, 2};
    const Settings chosen{0, 7, 1, 5};
    struct Ending {
        const char* what;
        void (*end)(QDialog*);
        bool keeps;
    };
    // Only OK keeps the choices. Cancel, Escape and close() must all undo a preview's live
    // changes.
    const Ending endings[] = {
        {"Cancel", [](QDialog* sheet) { click(sheet, "cancelButton"); }, false},
        {"Escape", [](QDialog* sheet) { QTest::keyClick(sheet, Qt::Key_Escape); }, false},
        {"closed", [](QDialog* sheet) { sheet->close(); }, false},
        {"OK", [](QDialog* sheet) { click(sheet, "okButton"); }, true},
    };
    for (const Ending& ending : endings) {
        // A fresh store and a fresh view for each run, so one ending cannot affect the next.
        for (const bool preview : {true, false}) {
            SCOPED_TRACE(std::string(ending.what) + (preview ? " in the preview" : " on a screen"));
            store({"Beta 1", 1, 20, 0, 2});
            const StoreLines before = storeLines();
            auto view = makeView(preview);
            QDialog* sheet = view->configureSheet();
            ASSERT_NE(sheet, nullptr) << view->configureSheetError();
            sheet->show();
            click(sheet, "IBtrailTypeRow0");
            type(control<QSpinBox>(sheet, "IBtrailLength"), 7);
            click(sheet, "IBpathTypeRow1");
            type(control<QSpinBox>(sheet, "IBkStepper"), 5);

            // Only the preview follows, and nothing is stored before OK.
            EXPECT_EQ(settingsOf(*view), preview ? chosen : stored);
            // Trail type 1 has no ring. Only a preview that has already switched to type 0 with
            // length 7 holds one.
            EXPECT_EQ(view->fractal->ptbufMax, preview ? 7u * Julia::kSlotsPerFrame : 0u);
            EXPECT_EQ(storeLines(), before);

            ending.end(sheet);
            EXPECT_FALSE(sheet->isVisible());
            // After the sheet ends, a preview and a screen view agree: both hold the chosen values
            // after OK and the stored ones otherwise.
            EXPECT_EQ(settingsOf(*view), ending.keeps ? chosen : stored);
            EXPECT_EQ(view->fractal->ptbufMax, ending.keeps ? 7u * Julia::kSlotsPerFrame : 0u);
            EXPECT_EQ(storeLines().at("k"), ending.keeps ? "5" : "2");
        }
    }
}

// A changed trail type, or a renewed erase ring, must clear the picture. Keeping fading or lasting
// trails must not.
TEST_F(ConfigureSheetTest, ANewTrailTypeOrANewRingStartsFromAClearedPicture)
{
    struct Case {
        const char* what;
        int oldType;
        const char* clickRow;  // null: the matrix as shown
        bool cleared;
    };
    // Erased to erased counts as cleared because OK renews the ring, as the ring test above
    // expects.
    const Case cases[] = {
        {"fading to erased", 1, "IBtrailTypeRow0", true},
        {"erased to fading", 0, "IBtrailTypeRow1", true},
        {"erased to erased: a new ring knows nothing of the old points", 0, "IBtrailTypeRow0", true},
        {"fading to fading", 1, "IBtrailTypeRow1", false},
        {"no erasing to no erasing", 2, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store({"Beta 1", c.oldType, 20, 0, 2});
        auto view = makeView();
        // Three frames after startAnimation leave lit pixels, which ASSERT_GT checks before the
        // sheet opens.
        view->startAnimation();
        for (int i = 0; i < 3; ++i)
            view->animateOneFrame();
        ASSERT_GT(litPixels(*view), 0u);
        QDialog* sheet = view->configureSheet();
        ASSERT_NE(sheet, nullptr) << view->configureSheetError();
        sheet->show();
        if (c.clickRow)
            click(sheet, c.clickRow);
        click(sheet, "okButton");
        // No frame runs between OK and the pixel read, so any clearing must happen during OK
        // itself.
        EXPECT_EQ(litPixels(*view) == 0, c.cleared);
    }
}

// Saving fails because the store path runs through a regular file. OK must still apply the choice
// to the view and report the failure.
TEST_F(ConfigureSheetTest, AnOkThatCannotSaveSaysWhereAndWhyAndTheViewFollowsAllTheSame)
{
    // A file where the store's directory should be: nothing can be written
    // there, whoever runs the test.
    QFile blocker(storeDir.filePath(QStringLiteral("blocker")));
    // An empty regular file is enough to block the path, since nothing can be created beneath a
    // file.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Sets the store path to a directory below the blocking file.
    ScreenSaverDefaults::setStorageDirectory(storeDir.filePath(QStringLiteral("blocker/config")).toStdString());
    auto view = makeView();
    QDialog* sheet = view->configureSheet();
    ASSERT_NE(sheet, nullptr) << view->configureSheetError();
    // No save has been tried yet, so there is no save error.
    EXPECT_EQ(view->configureSheetSaveError(), "");
    sheet->show();
    click(sheet, "IBtrailTypeRow0");
    click(sheet, "okButton");
    EXPECT_EQ(view->trailType, 0u);
    const std::string error = view->configureSheetSaveError();
    // The message must name the store file and mention that the directory is the problem.
    EXPECT_NE(error.find("blocker/config/Tesmora.ini"), std::string::npos) << error;
    EXPECT_NE(error.find("directory"), std::string::npos) << error;

    // The next opening starts without the old failure.
    ASSERT_EQ(view->configureSheet(), sheet);
    // Opening the sheet again clears the save error left by the failed OK.
    EXPECT_EQ(view->configureSheetSaveError(), "");
}

// Checks that OK refuses a store that is not a regular file, reports it, and leaves it in place.
TEST_F(ConfigureSheetTest, AStoreThatIsNoRegularFileIsRefusedAtOnce)
{
    // A FIFO with no reader: an open for writing would wait for one for
    // ever, and the sheet's OK with it.
    const QString path = storeDir.filePath(QStringLiteral("Tesmora.ini"));
    // Mode 0600 lets the test process read and write the FIFO. An open for writing would still
    // block, because nothing reads from it.
    ASSERT_EQ(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
    auto view = makeView();
    QDialog* sheet = view->configureSheet();
    ASSERT_NE(sheet, nullptr) << view->configureSheetError();
    sheet->show();
    click(sheet, "IBtrailTypeRow0");
    click(sheet, "okButton");
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(view->trailType, 0u);
    // The error is exactly the store path followed by ": not a regular file".
    EXPECT_EQ(view->configureSheetSaveError(), path.toStdString() + ": not a regular file");
    struct stat info{};
    // lstat confirms that the save left the FIFO where it was and did not replace it with a new
    // file.
    ASSERT_EQ(::lstat(path.toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

} // namespace
