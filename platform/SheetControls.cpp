// SPDX-License-Identifier: MIT
#include "SheetControls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QWidget>

#include <algorithm>
#include <climits>

bool Matrix::bind(QWidget& sheet, const QString& name)
{
    // Cleared first, so a failed bind leaves the matrix empty rather than still holding the group
    // of an earlier bind.
    group_.clear();
    QList<QAbstractButton*> rows;
    // Rows are looked up by consecutive numbers from 0, and the first gap ends the matrix: a sheet
    // with Row0, Row1 and Row3 gives two rows.
    for (;;) {
        const QString rowName = name + QStringLiteral("Row") + QString::number(rows.size());
        auto* button = sheet.findChild<QAbstractButton*>(rowName);
        if (!button)
            break;
        rows.append(button);
    }
    if (rows.isEmpty())
        return false;
    // The group, not the parent widget, decides which buttons exclude each
    // other: two matrices may then share a box, and the ids are the rows.
    auto* group = new QButtonGroup(&sheet);
    group->setObjectName(name);
    for (int row = 0; row < rows.size(); ++row) {
        // Made checkable so that a button laid out as a plain push button can still show the
        // selected row.
        rows[row]->setCheckable(true);
        // The id is the row index, so checkedId() in selectedRow() is the selected row, and -1
        // when none is checked.
        group->addButton(rows[row], row);
    }
    group_ = group;
    return true;
}

// The QPointer empties when the sheet deletes its group, and the count then reads 0.
int Matrix::numberOfRows() const { return group_ ? static_cast<int>(group_->buttons().size()) : 0; }

int Matrix::selectedRow() const { return group_ ? group_->checkedId() : -1; }

void Matrix::selectCellAtRow(int row, int column)
{
    if (!group_)
        return;
    // Only column 0 exists, and button() finds no button for an id it does not have: row 5 of a
    // three-row matrix, or -1, falls through to selecting nothing.
    QAbstractButton* button = column == 0 ? group_->button(row) : nullptr;
    if (button) {
        button->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its last checked button.
    group_->setExclusive(false);
    for (QAbstractButton* each : group_->buttons())
        each->setChecked(false);
    // Exclusive again, so that the user's clicks still switch off the other rows.
    group_->setExclusive(true);
}

bool Stepper::bind(QWidget& sheet, const QString& name)
{
    box_ = sheet.findChild<QSpinBox*>(name);
    return isBound();
}

int Stepper::intValue() const { return box_ ? box_->value() : 0; }

void Stepper::setIntValue(int value)
{
    if (box_)
        box_->setValue(value);
}

int Stepper::minValue() const { return box_ ? box_->minimum() : 0; }

int Stepper::maxValue() const { return box_ ? box_->maximum() : 0; }

void Stepper::setRange(int minimum, int maximum)
{
    if (box_)
        box_->setRange(minimum, maximum);
}

void Stepper::setUnits(const QString& one, const QString& many)
{
    if (!box_)
        return;
    // Drops the lambda of an earlier call, so only the newest pair of units follows the value.
    QObject::disconnect(units_);
    QSpinBox* box = box_;
    // The connection's context is the box itself, so the connection goes away with the box.
    auto follow = [box, one, many](int value) {
        const QString& unit = value == 1 ? one : many;
        // With one "frame" and many "frames", the suffix is " frame" and the box shows "1 frame",
        // while 3 shows "3 frames".
        box->setSuffix(unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
    };
    // Applied at once to the current value, because valueChanged fires only on later changes.
    follow(box->value());
    units_ = QObject::connect(box, &QSpinBox::valueChanged, box, follow);
}

bool TextField::bind(QWidget& sheet, const QString& name)
{
    edit_ = sheet.findChild<QLineEdit*>(name);
    if (!edit_)
        if (auto* box = sheet.findChild<QAbstractSpinBox*>(name))
            edit_ = box->findChild<QLineEdit*>();
    return isBound();
}

int TextField::intValue() const
{
    static const QRegularExpression leadingInteger(QStringLiteral("^\\s*[+-]?\\d+"));
    const QRegularExpressionMatch match = leadingInteger.match(stringValue());
    if (!match.hasMatch())
        return 0;
    const QString digits = match.captured().trimmed();
    bool fits = false;
    // fits is false when the digits exceed a qlonglong, for example thirty of them.
    const qlonglong value = digits.toLongLong(&fits);
    // Beyond any integer: the nearest end, as a stepper would show it.
    if (!fits)
        return digits.startsWith(u'-') ? INT_MIN : INT_MAX;
    // Fits a qlonglong but not an int: "5000000000" becomes INT_MAX.
    return static_cast<int>(std::clamp<qlonglong>(value, INT_MIN, INT_MAX));
}

QString TextField::stringValue() const { return edit_ ? edit_->text() : QString(); }

void TextField::setStringValue(const QString& text)
{
    if (edit_ && edit_->text() != text)
        edit_->setText(text);
}
