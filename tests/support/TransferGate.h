#pragma once

#include <QString>

// Holds sftp runs in the middle of their transfer for as long as a test wants, so that a test
// can look at a transfer while it runs, stop it or cut it off there, on any machine, quick or
// slow. While the gate is closed, each sftp run that a wrapper starts through sftpCommand()
// passes no more than a number of bytes one way and holds the rest until the gate opens; runs
// that move less are not held. A held sftp waits as for a slow server: its progress meter shows
// the part done from its next redraw (about once a second) on. (The program that sits between
// sftp and its ssh is tests/support/sftpgate.cpp.)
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
    // Every held run goes on, and runs started from now on are not held.
    void open() const;
    // How many runs hold bytes now.
    int held() const;

private:
    QString m_folder;
};
