// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// How a program that a test ran ended, and what it said.
struct ProgramRun {
    int status = -1;  // the exit status; -1 when it crashed or timed out
    QByteArray out;
    QByteArray err;
};

// What tesmora sees when a test runs it: settings under `home`, software GL,
// Qt's xcb platform and no display, then `changes` applied in order:
// "NAME=value" sets a variable, a bare "NAME" removes it.
QProcessEnvironment programEnvironment(const QString& home, const QStringList& changes = {});

// Runs `program` to its end (killed after `timeoutMs`) with `environment`
// (the test's own when empty), in `directory` (the test's own when empty).
// `inChild` runs in the child between fork and exec: limits, another user.
ProgramRun runProgram(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment = {}, const std::function<void()>& inChild = {},
                      const QString& directory = {}, int timeoutMs = 120000);

// True when `text` is one line that starts with "tesmora: ".
bool isOneMessageLine(const QByteArray& text);
