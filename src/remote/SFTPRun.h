#pragma once

#include "platform/SerialQueue.h"
#include "remote/SFTPText.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFuture>
#include <QProcessEnvironment>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class PtyProcess;
template <typename T> class QPromise;

// One sftp batch run: sftp on a pseudo terminal of 24 x 200 (it sizes its progress meter to
// the width), every byte it writes gathered, and its meter read while it runs. Everything the
// run holds is touched only on its own queue "quillmere.sftp", where the process delivers its
// output and its end, and where the progress callback is called.
class SFTPRun {
public:
    using ProgressCallback = std::function<void(const SFTP::Progress &)>;

    struct Outcome {
        // None when sftp did not start, was cancelled before it started, or did not exit
        // normally.
        std::optional<int> status;
        QByteArray output;
    };

    static constexpr int Rows = 24;
    static constexpr int Columns = 200;
    // Progress is delivered at most this often, and parsed from at most the last bytes of
    // the output.
    static constexpr qint64 ProgressIntervalMs = 250;
    static constexpr qsizetype ProgressTailBytes = 400;

    explicit SFTPRun(ProgressCallback progress = {});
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
    void received(const QByteArray &bytes);
    void deliver(std::optional<int> status);

    // Only on m_queue from here on.
    PtyProcess *m_process = nullptr;
    QByteArray m_output;
    std::shared_ptr<QPromise<Outcome>> m_done;
    bool m_cancelled = false;
    ProgressCallback m_progress;
    std::optional<SFTP::Progress> m_shown;
    QElapsedTimer m_shownAt;
    // Last: made first, and gone first, after the jobs it holds have run.
    SerialQueue m_queue;
};
