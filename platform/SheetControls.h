// SPDX-License-Identifier: MIT
#pragma once

#include <QButtonGroup>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QString>

// The controls of a loaded sheet as the module sees them. Each one is empty
// until bound to the widget of its name in the sheet, and falls empty again
// when that widget goes away; an empty control reads as nothing selected / 0.

// One column of radio buttons, row i being the button named "<name>Row<i>".
// The rows are exclusive, but unlike loose radio buttons they can all be off.
class Matrix {
public:
    // False when the sheet has no "<name>Row0".
    bool bind(QWidget& sheet, const QString& name);
    bool isBound() const { return !group_.isNull(); }

    int numberOfRows() const;
    // -1 when no row is selected.
    int selectedRow() const;
    // Any row or column that the matrix does not have (-1 included)
    // selects nothing.
    void selectCellAtRow(int row, int column);

private:
    QPointer<QButtonGroup> group_;
};

// An integer control with arrows: a spin box, whose text may or may not show.
class Stepper {
public:
    bool bind(QWidget& sheet, const QString& name);
    bool isBound() const { return !box_.isNull(); }
    QSpinBox* widget() const { return box_; }

    int intValue() const;
    // Clamped into the stepper's range.
    void setIntValue(int value);
    int minValue() const;
    int maxValue() const;
    void setRange(int minimum, int maximum);
    // Shows the unit after the number, `one` for 1 ("1 frame") and `many`
    // for any other value, following every change; empty: no unit.
    void setUnits(const QString& one, const QString& many);

private:
    QPointer<QSpinBox> box_;
    QMetaObject::Connection units_;
};

// A one-line text field: a line edit, or the text of a spin box, which then
// shows what the box holds.
class TextField {
public:
    // The line edit of that name, else the text of the spin box of that name.
    bool bind(QWidget& sheet, const QString& name);
    bool isBound() const { return !edit_.isNull(); }

    // The leading integer of the text, 0 when there is none.
    int intValue() const;
    QString stringValue() const;
    // Text equal to what the field shows changes nothing: the cursor stays
    // where the user typing into it has it.
    void setStringValue(const QString& text);

private:
    QPointer<QLineEdit> edit_;
};
