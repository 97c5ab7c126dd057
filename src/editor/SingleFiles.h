#pragma once

#include "files/FileEditing.h"
#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <optional>

class ServerSession;

// One remote file at a time over a server session, for the editors: the whole file
// fetched into memory through a private local folder, and a local file or a text written back
// over it without losing it (the new content goes to a hidden name beside the old file and
// takes its place only once complete, with the old file's mode, owner and group). Only
// regular files are read or written this way. One per server, made by the window's file
// composition and handed to the editors; main thread only.
class SingleFiles : public FileEditing {
    Q_OBJECT
public:
    explicit SingleFiles(ServerSession &session, QObject *parent = nullptr);

    // Each call gets a folder "Quillmere-<UUID>" of its own in the application's temporary
    // folder (mode 0700, its file 0600), removed on every way out.
    QCoro::Task<QByteArray> contents(QString path, qint64 limit,
                                     const Cancellation *cancellation = nullptr) override;
    QCoro::Task<QString> readText(QString path, qint64 limit) override;
    QCoro::Task<void> put(QString local, QString path, RemoteFile like) override;
    QCoro::Task<void> writeText(QString text, QString path, RemoteFile like) override;

    // Why a row, or the row ServerSession::rowAt() gives for a link, can't be opened for editing:
    // none for a regular file or a link (whose target the caller stamps), "“name” isn't a regular
    // file." for a folder, a device, a pipe or a socket.
    static std::optional<QString> notRegular(const RemoteFile &file, const QString &name);
    // The same for the file at path: stamps it (a link gives what it leads to). None when it
    // is a regular file or can't be stamped.
    QCoro::Task<std::optional<QString>> checkedRegular(QString path, QString name);

    // The bytes as text: none when they hold a zero byte or are not UTF-8.
    static std::optional<QString> editableText(const QByteArray &data);

private:
    ServerSession &m_session;
    // Last: goes first.
    AwaitGuard m_guard;
};
