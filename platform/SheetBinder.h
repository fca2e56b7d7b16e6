// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Matrix;
class QObject;
class QWidget;
class Stepper;
class TextField;

// Connects a loaded sheet to its owner by object name: controls to the
// owner's outlets, and the signals of buttons and steppers to the owner's
// actions. Names the sheet lacks are collected, so that a description that
// does not fit its owner is refused as a whole rather than half used.
class SheetBinder {
public:
    // An action gets the control that sent it.
    using Action = std::function<void(QObject* sender)>;

    explicit SheetBinder(QWidget& sheet) : sheet_(sheet) {}

    SheetBinder& outlet(const QString& name, Matrix& matrix);
    SheetBinder& outlet(const QString& name, Stepper& stepper);
    SheetBinder& outlet(const QString& name, TextField& field);
    // A button sends its action when clicked, a spin box whenever its value
    // changes, a matrix (bound as an outlet first) when one of its rows is
    // clicked.
    SheetBinder& action(const QString& controlName, Action action);

    bool complete() const { return missing_.isEmpty(); }
    // "name (kind)" for each name that was not found.
    const QStringList& missing() const { return missing_; }

private:
    SheetBinder& note(bool found, const QString& name, const char* kind);

    QWidget& sheet_;
    QStringList missing_;
};
