#pragma once

#include "TestWaits.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>
#include <functional>

class QProcess;

// Runs a program to its end with a bounded wait, for tests. A program still running at the
// limit is killed and reported as timed out.
struct ProcessRun {
    int exitCode = -1;
    bool timedOut = false;
    bool started = false;
    QByteArray out;
    QByteArray err;

    // What the program starts in: a folder, and a step the child takes before it becomes the
    // program (which may end it with _exit).
    struct Start {
        QString folder;
        std::function<void()> inChild;
    };

    static ProcessRun
    run(const QString &program, const QStringList &arguments, const QByteArray &input = {},
        int timeoutMs = QuillmereTryMs,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
        const Start &start = {});
};

// Ends a process a fixture started: a terminate, then a kill if it is still there after
// graceMs. QProcess signals its own child by id: never a search by name.
void endProcess(QProcess &process, int graceMs = 3000);
