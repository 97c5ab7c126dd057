#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

template <typename T> class QFuture;

// Local file calls on paths that may carry a server name's bytes that are not UTF-8
// (RemoteText's escaped code units): each path goes to the system as the exact bytes that
// sftp wrote under it, which Qt's own file classes cannot name.
namespace LocalPaths {

// The bytes of a local path.
QByteArray bytes(const QString &path);
// Something (a link too, even a broken one) is at path.
bool exists(const QString &path);
// Makes a folder only its owner may enter, with the folders above it when they are missing;
// none when it is there now, else the system's message.
std::optional<QString> makePrivateFolder(const QString &path);
// Makes a folder with the folders above it when missing; none when it is there now, else
// the system's message.
std::optional<QString> makeFolder(const QString &path);
// Moves an item to a path that must be free: never replaces anything. EEXIST when the path is
// taken, 0 when moved, else the system's error number.
int moveToFree(const QString &from, const QString &to);
// Copies the item at from to the free path to: a folder with everything in it, a link as a
// link (never what it leads to), a file with its content, each with its mode and
// modification time. Never replaces anything: a path that is taken fails. A copy that fails
// leaves nothing of itself behind. None when copied, else the message.
std::optional<QString> copy(const QString &from, const QString &to);
// Moves the item, by its own bytes, to the trash (Trash): none when moved; else why not, with
// the item left where it is. Blocking: off the main thread, or through movingToTrash().
std::optional<QString> moveToTrash(const QString &path);
// moveToTrash() on localFilesPool(), for callers on the main thread.
QFuture<std::optional<QString>> movingToTrash(const QString &path);
// Removes the item and everything in it, read-only folders too, by descriptor and never
// through a link (LocalTree::remove); a path with a NUL removes nothing. Errors are ignored.
// Blocking: off the main thread where the tree may be large.
void removeAll(const QString &path);
// The system's message for an error number.
QString message(int error);
// The name of the item at path: its last component, or the path itself when that is empty.
QString lastComponent(const QString &path);

} // namespace LocalPaths
