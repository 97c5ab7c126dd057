#pragma once

#include <QString>

// Holds sftp runs in the middle for as long as a test wants, so that a test can look at a run
// while it goes, change the server meanwhile, stop it or cut it off there, on any machine,
// quick or slow. It holds a run at one of two places:
//
// - In the middle of a transfer (close()): while the gate is closed, each sftp run that a
//   wrapper starts through sftpCommand() passes no more than a number of bytes one way and holds
//   the rest until the gate opens; runs that move less are not held. A held sftp waits as for a
//   slow server: its progress meter shows the part done from its next redraw (about once a
//   second) on. (The program that sits between sftp and its ssh is tests/support/sftpgate.cpp.)
// - Between two lines of a batch (holdAfter()): the first batch started from then on that holds
//   a line beginning with the given text runs up to and including that line (all of it done: a
//   put has written the whole file) and waits for its next line until the gate opens. The
//   wrapper feeds that batch to sftp a line at a time through a pipe; after the line held
//   after it sends a local "lmkdir" of the folder held() looks for, which sftp runs only once the
//   lines before it are done.
//
// A held run ends when sftp does (stopped, or its connection gone), held or not.
class TransferGate {
public:
    // Each way holds a transfer that way: a run's requests and answers are small beside it.
    enum class Way { ToServer, FromServer, Each };
    // Enough for several of sftp's reads or writes (32 KiB each) to reach the other side, and
    // far less than the files the tests hold back.
    static constexpr qint64 Part = 128 * 1024;

    // The gate keeps its state in folder, which it makes.
    explicit TransferGate(const QString &folder);

    // A shell wrapper's last lines: the real sftp with the client configuration and the
    // wrapper's arguments, through the gate while it is closed.
    QString sftpCommand(const QString &clientConfig) const;

    // Runs started from now on pass at most bytes the given way, and hold there.
    void close(Way way, qint64 bytes = Part) const;
    // The next batch with a line that begins with prefix holds once that line is done.
    void holdAfter(const QString &prefix) const;
    // Every held run goes on, and runs started from now on are not held.
    void open() const;
    // How many runs are held now.
    int held() const;

private:
    QString m_folder;
};
