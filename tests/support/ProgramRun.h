// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// How a program that a test ran ended, and what it said.
struct ProgramRun {
    int status = -1;  // the exit status; -1 when it crashed or timed out
    QByteArray out;
    QByteArray err;
};

// Runs `program` to its end (killed after `timeoutMs`) in `directory` (the
// test's own when empty), with `environment` (the test's own when empty).
ProgramRun runProgram(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment = {}, const QString& directory = {},
                      int timeoutMs = 120000);
