// SPDX-License-Identifier: MIT
#include "SheetBinder.h"
#include "SheetControls.h"
#include "SheetLoader.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

namespace {

// One QApplication serves the whole test binary, built on the first call. argc and argv are static
// because QApplication needs them to stay valid for its lifetime.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "SheetTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Two matrices sharing one box, a stepper, a field and two buttons: the
// smallest sheet that shows every kind of control and connection.
const char* const kSheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <widget class="QDialog" name="sheet">
  <layout class="QVBoxLayout" name="layout">
   <item><widget class="QRadioButton" name="colourRow0"><property name="text"><string>colourRow0</string></property></widget></item>
   <item><widget class="QRadioButton" name="colourRow1"><property name="text"><string>colourRow1</string></property></widget></item>
   <item><widget class="QRadioButton" name="colourRow2"><property name="text"><string>colourRow2</string></property></widget></item>
   <item><widget class="QRadioButton" name="shapeRow0"><property name="text"><string>shapeRow0</string></property></widget></item>
   <item><widget class="QRadioButton" name="shapeRow1"><property name="text"><string>shapeRow1</string></property></widget></item>
   <item><widget class="QSpinBox" name="count"/></item>
   <item><widget class="QLineEdit" name="label"/></item>
   <item><widget class="QPushButton" name="go"/></item>
  </layout>
 </widget>
</ui>
)";

// First among the bases, so that the application exists before any widget.
struct WithApplication {
    WithApplication() { application(); }
};

// Bases are built in declaration order, so WithApplication runs before testing::Test and before
// dir and loaded.
class SheetTest : private WithApplication, public ::testing::Test {
protected:
    // Each test loads sheets from its own temporary directory. TearDown clears the override, after
    // which sheetSearchPath gives its two standard entries.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setSheetDirectoryOverride(dir.path());
    }
    void TearDown() override { setSheetDirectoryOverride(QString()); }

    // Writes name.ui into the directory where loadSheetNamed looks by name.
    void write(const QString& name, const QByteArray& text)
    {
        QFile file(dir.filePath(name + QStringLiteral(".ui")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // The fixture keeps ownership in loaded, so the dialog lives until the next load or the
    // fixture's end. Returns null, with the loader's error reported, if loading fails.
    QDialog* loadTest()
    {
        write(QStringLiteral("Test"), kSheet);
        QString error;
        loaded = loadSheetNamed(QStringLiteral("Test"), &error);
        EXPECT_NE(loaded, nullptr) << error.toStdString();
        return loaded.get();
    }

    // The test sheet, shown and mapped by the server.
    QDialog* shownTest()
    {
        // Tests that click or type use this: the window is shown and waited on until exposed
        // before any event is sent.
        QDialog* sheet = loadTest();
        if (sheet) {
            sheet->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        }
        return sheet;
    }

    QTemporaryDir dir;
    std::unique_ptr<QDialog> loaded;
};

TEST_F(SheetTest, LoadsTheNamedDescription)
{
    QDialog* sheet = loadTest();
    ASSERT_NE(sheet, nullptr);
    // A loaded sheet has no parent; only loaded owns it.
    EXPECT_EQ(sheet->parent(), nullptr);
    EXPECT_EQ(sheet->objectName(), QStringLiteral("sheet"));
    EXPECT_NE(sheet->findChild<QSpinBox*>(QStringLiteral("count")), nullptr);
}

TEST_F(SheetTest, RefusesWhatIsNotADialogSheetAndSaysWhy)
{
    struct Case {
        const char* what;
        const char* text; // null: no file at all
        const char* reason;
    };
    // Reasons are matched as substrings of the error. A missing file is reported with its name,
    // Bad.ui.
    const std::vector<Case> cases = {
        {"missing", nullptr, "no sheet description Bad.ui"},
        {"not XML", "this is not a description", "cannot load"},
        {"unknown widget class",
         R"(<ui version="4.0"><widget class="NoSuchWidget" name="x"/></ui>)", "cannot load"},
        {"a plain widget", R"(<ui version="4.0"><widget class="QWidget" name="x"/></ui>)",
         "not a dialog"},
    };
    // A refused sheet that stays alive as a top-level widget would change this count.
    const auto windowsBefore = QApplication::topLevelWidgets().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the file each pass leaves the "missing" case with no file at all.
        QFile::remove(dir.filePath(QStringLiteral("Bad.ui")));
        if (c.text)
            write(QStringLiteral("Bad"), c.text);
        QString error;
        EXPECT_EQ(loadSheetNamed(QStringLiteral("Bad"), &error), nullptr);
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore) << "a refused sheet must not linger";
    }
}

TEST_F(SheetTest, WithoutOverrideFindsTheInstalledThenTheBuildTreeDescriptions)
{
    // With the override cleared, the real search path is used: the installed location first, then
    // one more entry.
    setSheetDirectoryOverride(QString());
    const QStringList path = sheetSearchPath();
    ASSERT_EQ(path.size(), 2);
    // Installed, the program is in libexec/xscreensaver.
    EXPECT_EQ(path[0],
              QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../../share/tesmora")));
    // The module's own description is found without an install.
    QString error;
    // No installed copy is assumed here, so "Tesmora" must be found through the second entry.
    EXPECT_NE(loadSheetNamed(QStringLiteral("Tesmora"), &error), nullptr) << error.toStdString();
}

TEST_F(SheetTest, MatrixSelectsOneRowOrNone)
{
    QDialog* sheet = loadTest();
    ASSERT_NE(sheet, nullptr);
    // Binding with prefix "colour" picks up colourRow0 to colourRow2, so there are 3 rows. None is
    // checked in the loaded sheet, so selectedRow starts at -1.
    Matrix colour;
    ASSERT_TRUE(colour.bind(*sheet, QStringLiteral("colour")));
    EXPECT_EQ(colour.numberOfRows(), 3);
    EXPECT_EQ(colour.selectedRow(), -1);

    struct Case {
        int row, column, selected;
    };
    // Each case starts from row 1 selected.
    const std::vector<Case> cases = {
        {0, 0, 0}, {2, 0, 2}, {1, 0, 1}, {-1, 0, -1}, {3, 0, -1}, {INT_MIN, 0, -1}, {0, 1, -1}, {0, -1, -1},
    };
    // Rows 0 to 2 in column 0 select that row, and row -1 clears the selection. An out-of-range
    // row (3, INT_MIN) or any column but 0 leaves nothing selected, even though row 1 was selected
    // just before. At most one button may be checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        colour.selectCellAtRow(1, 0);
        colour.selectCellAtRow(c.row, c.column);
        EXPECT_EQ(colour.selectedRow(), c.selected);
        int checked = 0;
        for (int row = 0; row < 3; ++row)
            checked += sheet->findChild<QRadioButton*>(QStringLiteral("colourRow%1").arg(row))->isChecked();
        EXPECT_EQ(checked, c.selected < 0 ? 0 : 1);
    }
}

TEST_F(SheetTest, MatrixFollowsClicksAndLeavesItsNeighbourAlone)
{
    QDialog* sheet = shownTest();
    ASSERT_NE(sheet, nullptr);
    // All five radio buttons share one parent. Qt makes sibling radio buttons exclusive by
    // default, so clicking colourRow2 must not clear shapeRow1.
    Matrix colour, shape;
    ASSERT_TRUE(colour.bind(*sheet, QStringLiteral("colour")));
    ASSERT_TRUE(shape.bind(*sheet, QStringLiteral("shape")));
    EXPECT_EQ(shape.numberOfRows(), 2);

    colour.selectCellAtRow(-1, 0);
    shape.selectCellAtRow(1, 0);
    QTest::mouseClick(sheet->findChild<QRadioButton*>(QStringLiteral("colourRow2")), Qt::LeftButton);
    EXPECT_EQ(colour.selectedRow(), 2);
    EXPECT_EQ(shape.selectedRow(), 1) << "buttons of one box belong to their own matrix only";
    QTest::mouseClick(sheet->findChild<QRadioButton*>(QStringLiteral("colourRow0")), Qt::LeftButton);
    EXPECT_EQ(colour.selectedRow(), 0);
    // Clicking the checked row again must not uncheck it.
    QTest::mouseClick(sheet->findChild<QRadioButton*>(QStringLiteral("colourRow0")), Qt::LeftButton);
    EXPECT_EQ(colour.selectedRow(), 0) << "clicking the selected row keeps it";
}

TEST_F(SheetTest, StepperClampsIntoItsRangeAndSendsItsActionOnEveryChange)
{
    QDialog* sheet = shownTest();
    ASSERT_NE(sheet, nullptr);
    Stepper count;
    std::vector<QObject*> senders;
    SheetBinder binder(*sheet);
    // count is bound as an outlet and its action registered under the same name. Changes by the
    // program also send the action.
    binder.outlet(QStringLiteral("count"), count).action(QStringLiteral("count"), [&](QObject* s) {
        senders.push_back(s);
    });
    ASSERT_TRUE(binder.complete());
    count.setRange(0, 20);
    EXPECT_EQ(count.minValue(), 0);
    EXPECT_EQ(count.maxValue(), 20);

    // setIntValue clamps into 0..20, so 21 gives 20, -1 gives 0 and INT_MAX gives 20.
    for (auto [in, out] : std::vector<std::pair<int, int>>{{7, 7}, {20, 20}, {21, 20}, {-1, 0}, {INT_MAX, 20}}) {
        count.setIntValue(in);
        EXPECT_EQ(count.intValue(), out) << in;
    }
    // senders is cleared after the clamping checks. setIntValue(5) then adds one sender and Key_Up
    // another, which is the spin box itself. Two Down presses bring the count to 4.
    senders.clear();
    count.setIntValue(5);
    QSpinBox* box = count.widget();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(count.intValue(), 6);
    ASSERT_EQ(senders.size(), 2u);
    EXPECT_EQ(senders.back(), box);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(count.intValue(), 4);
    EXPECT_EQ(senders.size(), 4u);
}

TEST_F(SheetTest, TextFieldReadsTheLeadingInteger)
{
    QDialog* sheet = loadTest();
    ASSERT_NE(sheet, nullptr);
    TextField label;
    ASSERT_TRUE(label.bind(*sheet, QStringLiteral("label")));
    // Leading spaces and a sign are accepted, and reading stops at the first non-digit. Text with
    // no digits gives 0. Overflow clamps, so 2147483648, one past INT_MAX, gives INT_MAX.
    const std::vector<std::pair<const char*, int>> cases = {
        {"12", 12},     {" -3 apples", -3}, {"+4", 4},          {"apples", 0},
        {"", 0},        {"2147483648", INT_MAX}, {"-99999999999999999999", INT_MIN},
    };
    for (auto [text, value] : cases) {
        label.setStringValue(QString::fromLatin1(text));
        // stringValue gives back exactly the text that was set.
        EXPECT_EQ(label.stringValue(), QString::fromLatin1(text));
        EXPECT_EQ(label.intValue(), value) << text;
    }
}

TEST_F(SheetTest, BinderSendsButtonActionsAndNamesWhatIsMissing)
{
    QDialog* sheet = shownTest();
    ASSERT_NE(sheet, nullptr);
    Matrix colour, size;
    Stepper count, wrongKind;
    TextField label, absent;
    QObject* sender = nullptr;
    SheetBinder binder(*sheet);
    // size fails because there is no sizeRow0. wrongKind fails because "label" is a line edit, not
    // a spin box, yet the later TextField outlet on "label" still binds. "absent" and "stop" name
    // no widget.
    binder.outlet(QStringLiteral("colour"), colour)
        .outlet(QStringLiteral("size"), size)
        .outlet(QStringLiteral("count"), count)
        .outlet(QStringLiteral("label"), wrongKind)
        .outlet(QStringLiteral("label"), label)
        .outlet(QStringLiteral("absent"), absent)
        .action(QStringLiteral("go"), [&](QObject* s) { sender = s; })
        .action(QStringLiteral("stop"), [](QObject*) {});
    EXPECT_FALSE(binder.complete());
    // missing lists each failure in binding order with the kind sought. A matrix is named by its
    // first row's button.
    EXPECT_EQ(binder.missing(), (QStringList{QStringLiteral("sizeRow0 (radio button)"), QStringLiteral("label (spin box)"),
                                             QStringLiteral("absent (line edit)"),
                                             QStringLiteral("stop (button, spin box or matrix)")}));
    // A failed outlet does not stop the outlets after it from binding.
    EXPECT_TRUE(colour.isBound() && count.isBound() && label.isBound());
    EXPECT_FALSE(size.isBound() || wrongKind.isBound() || absent.isBound());
    // Unbound controls read as nothing and ignore writes.
    size.selectCellAtRow(0, 0);
    EXPECT_EQ(size.selectedRow(), -1);
    wrongKind.setIntValue(3);
    EXPECT_EQ(wrongKind.intValue(), 0);

    auto* go = sheet->findChild<QPushButton*>(QStringLiteral("go"));
    QTest::mouseClick(go, Qt::LeftButton);
    EXPECT_EQ(sender, go);
}

TEST_F(SheetTest, AMatrixSendsItsActionWhenARowIsClicked)
{
    QDialog* sheet = shownTest();
    ASSERT_NE(sheet, nullptr);
    Matrix colour;
    int clicks = 0;
    QObject* sender = nullptr;
    SheetBinder binder(*sheet);
    binder.outlet(QStringLiteral("colour"), colour).action(QStringLiteral("colour"), [&](QObject* s) {
        sender = s;
        ++clicks;
    });
    ASSERT_TRUE(binder.complete()) << binder.missing().join(' ').toStdString();
    auto* row2 = sheet->findChild<QRadioButton*>(QStringLiteral("colourRow2"));
    // Clicked near the button's left edge, halfway down.
    QTest::mouseClick(row2, Qt::LeftButton, Qt::NoModifier, QPoint(8, row2->height() / 2));
    EXPECT_EQ(sender, row2);
    EXPECT_EQ(colour.selectedRow(), 2);
    // Filled by the program, not clicked: no action.
    colour.selectCellAtRow(0, 0);
    // The programmatic selection sent no action, so the count stays at the one click.
    EXPECT_EQ(clicks, 1);
}

TEST_F(SheetTest, ASpinBoxIsAFieldThatShowsItsValueAndItsUnit)
{
    QDialog* sheet = shownTest();
    ASSERT_NE(sheet, nullptr);
    Stepper count;
    TextField countText;
    // The same spin box is bound both as a Stepper and as a TextField.
    ASSERT_TRUE(count.bind(*sheet, QStringLiteral("count")) && countText.bind(*sheet, QStringLiteral("count")));
    auto* box = count.widget();
    count.setRange(0, 1000);
    // The singular unit is used for 1 and the plural for everything else, 0 included.
    count.setUnits(QStringLiteral("frame"), QStringLiteral("frames"));
    struct Case {
        int value;
        const char* text;
    };
    for (const Case& c : {Case{1, "1 frame"}, Case{0, "0 frames"}, Case{2, "2 frames"}, Case{1000, "1000 frames"}}) {
        count.setIntValue(c.value);
        EXPECT_EQ(box->text(), QLatin1String(c.text));
        EXPECT_EQ(countText.stringValue(), QLatin1String(c.text));
    }

    // Typed into: the field is the box's own text, and writing what it
    // already shows leaves the cursor where the user put it.
    count.setUnits(QString(), QString());
    // With units cleared the box shows "12". The cursor sits after the "1", so typing 5 inserts
    // there and gives 152. It only gets there because writing back the same text leaves the cursor
    // where it was.
    count.setIntValue(12);
    box->setFocus();
    QLineEdit* edit = box->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setCursorPosition(1);
    countText.setStringValue(edit->text());
    EXPECT_EQ(edit->cursorPosition(), 1);
    QTest::keyClick(edit, Qt::Key_5);
    EXPECT_EQ(count.intValue(), 152);
    EXPECT_EQ(countText.intValue(), 152);
}

TEST_F(SheetTest, ControlsFallEmptyWhenTheSheetGoesAway)
{
    QDialog* sheet = loadTest();
    ASSERT_NE(sheet, nullptr);
    Matrix colour;
    Stepper count;
    TextField label;
    ASSERT_TRUE(colour.bind(*sheet, QStringLiteral("colour")) && count.bind(*sheet, QStringLiteral("count"))
                && label.bind(*sheet, QStringLiteral("label")));
    // Destroying the dialog unbinds all three controls. Later writes do nothing, and the matrix
    // reads -1.
    loaded.reset();
    EXPECT_FALSE(colour.isBound() || count.isBound() || label.isBound());
    colour.selectCellAtRow(0, 0);
    count.setIntValue(1);
    label.setStringValue(QStringLiteral("x"));
    EXPECT_EQ(colour.selectedRow(), -1);
}

TEST_F(SheetTest, EndSheetEndsTheModalDialogWithItsResult)
{
    QDialog* sheet = loadTest();
    ASSERT_NE(sheet, nullptr);
    // The sheet is ended from inside its own modal loop, as its buttons do.
    QTimer::singleShot(0, sheet, [sheet] { endSheet(*sheet, 7); });
    // exec returns the result passed to endSheet, 7, and the sheet is hidden afterwards.
    EXPECT_EQ(sheet->exec(), 7);
    EXPECT_FALSE(sheet->isVisible());
}

} // namespace
