// SPDX-License-Identifier: MIT
#include "ProgramRun.h"

#include <QProcess>

QProcessEnvironment programEnvironment(const QString& home, const QStringList& changes)
{
    // Starts empty rather than from the test's own environment, so only PATH is carried over.
    // Every other variable the child sees is set here or in changes.
    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH"));
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home);
    environment.insert("XDG_RUNTIME_DIR", home);
    environment.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // Sanitizer builds: Mesa's GLX driver leaves blocks behind at exit that
    // no suppression can name once it is unloaded (see HostWindowTest); the
    // program's own code is leak-checked off-screen by the tests of its parts.
    environment.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":detect_leaks=0");
    // Changes come after the defaults, so they can override or remove any of them. section('=', 1)
    // keeps everything after the first '=': "A=b=c" sets A to "b=c", and "A=" sets A to an empty
    // value.
    for (const QString& change : changes) {
        if (change.contains('='))
            environment.insert(change.section('=', 0, 0), change.section('=', 1));
        else
            environment.remove(change);
    }
    return environment;
}

ProgramRun runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                      const std::function<void()>& inChild, const QString& directory, int timeoutMs)
{
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    if (!directory.isEmpty())
        process.setWorkingDirectory(directory);
    // Qt runs the modifier in the child after fork and before exec, so it can only affect the
    // child.
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(program, arguments);
    ProgramRun result;
    // On timeout the child is killed and reaped, and the result keeps status -1 with empty out and
    // err.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // A crash reports -1, the same status as a timeout.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

bool isOneMessageLine(const QByteArray& text)
{
    // One newline that is also the last byte means exactly one line. "tesmora: \n" with nothing
    // after the prefix still passes.
    return text.startsWith("tesmora: ") && text.count('\n') == 1 && text.endsWith('\n');
}
