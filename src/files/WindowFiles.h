#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

struct Host;

// The file side of one terminal window: its identity, which names the control socket of
// every ssh connection the window makes (its terminal panes and its file browsers share one
// per server), and the sockets it made, whose ssh masters it ends when the window closes.
// A process-wide table of every socket any window made lets quitting end all masters.
// Main thread only.
class WindowFiles : public QObject {
    Q_OBJECT
public:
    explicit WindowFiles(QObject *parent = nullptr);
    ~WindowFiles() override;

    // Part of every control-socket path of this window.
    QUuid id() const { return m_id; }
    // The control-socket paths this window made, until close().
    QSet<QString> mine() const { return m_mine; }

    // The control socket of host in this window, recorded as this window's and entered in
    // logins() with the server's destination. None when ssh can't use any path for it (the
    // connection is then not shared).
    std::optional<QString> enter(const Host &host);

    // Closes the window's file side: every socket it made is told to exit (after its
    // browsers finished closing). Returns at once.
    void close();

    // Every socket of every window whose master has not been told to exit, with the
    // destination it serves.
    static QHash<QString, QString> logins();
    // Tells the master at socket to exit (ssh -O exit), once: the entry leaves logins(). A
    // socket not in logins() is left alone. Not awaited.
    static void end(const QString &socket);
    // end() for every socket in logins(): at quit.
    static void endAll();

private:
    QUuid m_id = QUuid::createUuid();
    QSet<QString> m_mine;
};
