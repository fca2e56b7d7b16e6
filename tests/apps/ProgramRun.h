// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

#include <functional>

struct ProgramRun {
    int status = -1;  // the exit status; -1 when the program crashed or hung
    QByteArray out;
    QByteArray err;
};

// What the program sees: settings under `home`, software GL, Qt's xcb
// platform and no display, then `changes` applied in order: "NAME=value"
// sets a variable, a bare "NAME" removes it.
QProcessEnvironment programEnvironment(const QString& home, const QStringList& changes = {});

// Runs the program at `binary` to its end (two minutes at most). `inChild`
// runs in the child between fork and exec: limits, another user.
ProgramRun runProgram(const QString& binary, const QStringList& arguments, const QProcessEnvironment& environment,
                      const std::function<void()>& inChild = {});

// True when `text` is one line that starts with "tesmora: ".
bool isOneMessageLine(const QByteArray& text);
