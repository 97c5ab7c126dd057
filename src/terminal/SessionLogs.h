#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

class SerialQueue;
struct Host;

// Session logs on disk. While a session runs, its SessionLogWriter writes each read of its
// output as a numbered chunk file ("log-0", "log-1", ...) into a private folder named after
// the server and the start time, on the joins' queue; when the session ends the chunks are
// joined in order into "<folder>.log" and the folder goes. A join that cannot finish keeps
// the chunks; the next start tries again.
namespace SessionLogs {

// "<name or address> yyyy-MM-dd HH.mm.ss", with "/" made "-" and NUL left out so it stays
// one whole file name.
QString folderName(const Host &host, const QDateTime &start);

// A new empty folder (mode 0700) "name", or "name N" for the first N up to 1000 whose folder
// and ".log" file are both free (a link counts as taken, even one that leads nowhere); none
// when the directory cannot be used.
std::optional<QString> newLogFolder(const QString &directory, const QString &name);

enum class JoinResult {
    Joined,  // "<folder>.log" written, folder removed
    Empty,   // no chunks: folder removed, no log file
    Skipped, // nothing to do: the folder is gone, or a log of that name already has content
    Failed,  // a chunk could not be read or the log not written: chunks kept for a retry
};
// Blocking; runs on joins().
JoinResult joinLog(const QString &folder);

// The one serial queue every join runs on, "app.quillmere.log-joins".
SerialQueue &joins();
// While a session writes into its folder it holds a lock there, so that another instance's
// retryLeftovers() leaves the folder alone. lockFolder() returns the descriptor (-1 when
// it could not lock); unlockFolder(-1) does nothing.
int lockFolder(const QString &folder);
void unlockFolder(int lock);

// Queues a join of folder.
void queueJoin(const QString &folder);
// At start: queues a scan that joins every session folder in directory that still holds
// chunks from an earlier run (named as folderName() makes them and holding
// only files; anything else in the directory is the user's and is left alone).
void retryLeftovers(const QString &directory);
// Waits until the joins queued so far have run, at most timeoutMs; true when they did.
bool waitForJoins(int timeoutMs);

} // namespace SessionLogs
