#pragma once

#include "platform/SerialQueue.h"
#include "remote/SFTPText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QFuture>
#include <QProcessEnvironment>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class OutputFile;
class PtyProcess;
class QProcess;
class QTimer;
template <typename T> class QPromise;

// One sftp batch run, in one of two ways:
// - on a pseudo terminal of 24 x 200 (sftp sizes its progress meter to the width), every byte
//   it writes gathered, and its meter read while it runs;
// - without a terminal, for output that needs no meter (listings): sftp writes into a private
//   file without a name (OutputFile), which is read while it grows and handed to a reader
//   piece by piece, so that the reader is done with it when sftp ends. sftp then ends its lines
//   at LF alone, where a terminal puts a CR before each LF.
// Everything the run holds is touched only on its own queue "quillmere.sftp", where the
// process delivers its output and its end, and where the progress callback and the reader are
// called.
class SFTPRun {
public:
    using ProgressCallback = std::function<void(const SFTP::Progress &)>;
    using OutputReader = std::function<void(QByteArrayView bytes)>;

    struct Outcome {
        // None when sftp did not start, was cancelled before it started, or did not exit
        // normally.
        std::optional<int> status;
        // Everything sftp printed. With a reader only when the status is not 0: what a failure
        // is told from.
        QByteArray output;
    };

    static constexpr int Rows = 24;
    static constexpr int Columns = 200;
    // Progress is delivered at most this often, and parsed from at most the last bytes of
    // the output.
    static constexpr qint64 ProgressIntervalMs = 250;
    static constexpr qsizetype ProgressTailBytes = 400;
    // The output file is looked at this often while sftp writes it, and ever less often, up to
    // the longest wait, while nothing comes; the rest is read as soon as sftp ends, so a longer
    // wait leaves no more to read at the end than sftp writes in it (a few hundred lines). Each
    // look wakes the run's thread, which costs processor time that sftp, its ssh and the server
    // want while they list.
    static constexpr int ShortestReadWaitMs = 16;
    static constexpr int LongestReadWaitMs = 64;
    // The most handed to the reader at once.
    static constexpr qsizetype ReadBytes = 256 * 1024;

    // On a pseudo terminal.
    explicit SFTPRun(ProgressCallback progress = {});
    // Into a private file in folder, read by reader.
    SFTPRun(OutputReader reader, QString folder);
    // Ends a program still running and waits for the queue.
    ~SFTPRun();
    SFTPRun(const SFTPRun &) = delete;
    SFTPRun &operator=(const SFTPRun &) = delete;

    // Starts the program, unless cancel() came first; the future gives the outcome once.
    QFuture<Outcome> run(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment);
    // Any thread: sftp is not started, or is ended; the outcome then comes as usual.
    void cancel();

private:
    void start(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment);
    void startInFile(const QString &program, const QStringList &arguments,
                     const QProcessEnvironment &environment);
    void received(const QByteArray &bytes);
    // Hands what sftp wrote since the last look to the reader: how many bytes.
    qsizetype readFile();
    void scheduleRead(qsizetype read);
    void deliver(std::optional<int> status);

    // Only on m_queue from here on.
    PtyProcess *m_process = nullptr;
    QProcess *m_child = nullptr;
    std::unique_ptr<OutputFile> m_file;
    QTimer *m_reading = nullptr;
    int m_readWaitMs = ShortestReadWaitMs;
    QByteArray m_output;
    std::shared_ptr<QPromise<Outcome>> m_done;
    bool m_cancelled = false;
    ProgressCallback m_progress;
    OutputReader m_reader;
    QString m_folder;
    std::optional<SFTP::Progress> m_shown;
    QElapsedTimer m_shownAt;
    // Last: made first, and gone first, after the jobs it holds have run.
    SerialQueue m_queue;
};
