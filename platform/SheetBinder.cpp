// SPDX-License-Identifier: MIT
#include "SheetBinder.h"

#include "SheetControls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QSpinBox>
#include <QWidget>

// Records a control that was not found as "name (kind)" in missing_, and returns the binder so
// that calls chain.
SheetBinder& SheetBinder::note(bool found, const QString& name, const char* kind)
{
    if (!found)
        missing_.append(QStringLiteral("%1 (%2)").arg(name, QLatin1String(kind)));
    return *this;
}

SheetBinder& SheetBinder::outlet(const QString& name, Matrix& matrix)
{
    // A matrix is reported missing under its first row's name, the given name followed by Row0.
    return note(matrix.bind(sheet_, name), name + QStringLiteral("Row0"), "radio button");
}

SheetBinder& SheetBinder::outlet(const QString& name, Stepper& stepper)
{
    return note(stepper.bind(sheet_, name), name, "spin box");
}

SheetBinder& SheetBinder::outlet(const QString& name, TextField& field)
{
    return note(field.bind(sheet_, name), name, "line edit");
}

SheetBinder& SheetBinder::action(const QString& controlName, Action action)
{
    // Tried in turn as button, spin box, then button group; the first kind found under that name
    // gets the action, and the rest are not searched.
    if (auto* button = sheet_.findChild<QAbstractButton*>(controlName)) {
        // The control is the connection's context, so the connection ends when the control is
        // destroyed.
        QObject::connect(button, &QAbstractButton::clicked, button, [button, action] { action(button); });
        return *this;
    }
    if (auto* box = sheet_.findChild<QSpinBox*>(controlName)) {
        QObject::connect(box, &QSpinBox::valueChanged, box, [box, action] { action(box); });
        return *this;
    }
    if (auto* matrix = sheet_.findChild<QButtonGroup*>(controlName)) {
        // For a group, the action is handed the row that was clicked, not the group.
        QObject::connect(matrix, &QButtonGroup::buttonClicked, matrix,
                         [action](QAbstractButton* row) { action(row); });
        return *this;
    }
    // Nothing is connected; the name is only noted as missing.
    return note(false, controlName, "button, spin box or matrix");
}
