#pragma once

#include <QByteArray>
#include <QString>

// A private file without a name that takes a child's standard output and error
// (ProgramRunner::Options::outputFile) and is read while the child writes it. A program that
// writes one line per write() runs into a file as fast as it can, where a pipe or a terminal
// would wake a reader for every line.
//
// The file is made in the given (private) folder with mode 0600 and no name at all
// (O_TMPFILE), or, where the file system can't make such a file, under a random name that is
// removed at once: nothing of it is left behind however the program or this process ends. Its
// descriptor closes on exec. It is read by offset, never through the descriptor's own offset,
// which the child shares and writes at.
//
// Not thread-safe: one thread reads it at a time.
class OutputFile {
public:
    explicit OutputFile(const QString &folder);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    bool isOpen() const { return m_descriptor >= 0; }
    // Why the file could not be made.
    QString errorString() const { return m_error; }
    // For the child: it gets its own copies as standard output and error.
    int descriptor() const { return m_descriptor; }

    // What was written after what was read before, at most max bytes; empty at the end of
    // what has been written so far.
    QByteArray readMore(qsizetype max);
    // Everything written so far, from the start.
    QByteArray all() const;

private:
    int m_descriptor = -1;
    qint64 m_read = 0;
    QString m_error;
};
