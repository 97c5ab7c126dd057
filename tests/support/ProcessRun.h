#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

// Runs a program to its end with a bounded wait, for tests. A program still running at the
// limit is killed and reported as timed out.
struct ProcessRun {
    int exitCode = -1;
    bool timedOut = false;
    bool started = false;
    QByteArray out;
    QByteArray err;

    static ProcessRun
    run(const QString &program, const QStringList &arguments, const QByteArray &input = {},
        int timeoutMs = 15000,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
};
