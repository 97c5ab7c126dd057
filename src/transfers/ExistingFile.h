#pragma once

#include "transfers/QueuedTransfer.h"
#include "transfers/TransferSettings.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

struct RemoteFile;

// The user's policy for an item whose name is already taken where a transfer puts it:
// ask, replace, replace if newer, replace if the size differs, or skip. It is the setting
// "filesExisting": read it with `settings.get(Settings::FilesExisting)`, where a missing key or
// a text that is none of its stored texts ("ask", "replace", "newer", "size", "skip"; also
// "Replace") reads as Ask. A request (an upload, a download batch, a copy) reads it once and
// keeps that value for all its items.
using ExistingFile = Settings::WhenExisting;

// What the policy decides when an item meets one of the same name.
class ExistingFiles {
    Q_DECLARE_TR_FUNCTIONS(ExistingFiles)
public:
    // The policy as a picker shows it (storedTexts(ExistingFile{}) lists them in order).
    static QString title(ExistingFile policy);

    // A destination folder's entries by name, as the decisions here take them; of a name
    // listed twice, the first entry.
    static QHash<QString, RemoteFile> byName(const QList<RemoteFile> &listing);

    // Upload: whether a local file goes over the server's entry of the same path. Never over
    // a folder, a link or anything else that is not a regular file. A local file whose stamp
    // cannot be read (none) counts as empty and as older than any date, so "newer" leaves it
    // out and "size" sends it over a server file that is not empty. "newer" wants the local
    // file later by at least a minute, or by a day when the server's listing gave no time of
    // day; sftp lists minutes only.
    static bool replaces(const std::optional<QueuedTransfer::Stamp> &local, const RemoteFile &entry,
                         ExistingFile policy);
    // The same for the local file at localPath as it is now (QueuedTransfer::Stamp::of).
    static bool replaces(const QString &localPath, const RemoteFile &entry, ExistingFile policy);

    // Upload: which of the top-level local items (by their last path component) are not
    // handed to the upload that puts or replaces items, given the destination folder's
    // entries by name. Empty when no name is taken or the policy replaces; none when the user
    // must be asked (Ask with at least one clash). Under "newer", "size" and "skip" a taken
    // name is left out when its local item is a folder (it is merged instead; a link to a
    // folder counts as one) or when replaces() refuses it. Names compare exactly, letter case
    // too.
    static std::optional<QSet<QString>> leftOut(const QStringList &localPaths,
                                                const QHash<QString, RemoteFile> &there,
                                                ExistingFile policy);

    // Download: what happens to an existing local item named like the server item row: true
    // replaces it, false leaves the server item out, none downloads it beside under a free
    // name (Ask, which never asks for downloads, and every case that cannot be compared: no
    // row, a row that is not a regular file, or a local item that is not a regular file or
    // cannot be read). "newer" wants the server file later by at least a minute, or a day
    // when its date is day-only.
    static std::optional<bool> downloadReplaces(const std::optional<RemoteFile> &row,
                                                const std::optional<QueuedTransfer::Stamp> &local,
                                                ExistingFile policy);
    // The same for the local item at localPath as it is now.
    static std::optional<bool> downloadReplaces(const std::optional<RemoteFile> &row,
                                                const QString &localPath, ExistingFile policy);
};
