#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// SHA-256 digests of local files, read in pieces so that no file is held in memory whole, and
// of bytes already in memory. The file ones block: for a worker thread. Paths may carry a
// server name's bytes (LocalPaths).
namespace CopyDigest {

// The digest of the regular file at path (a link is not followed), or none when it can't be
// read.
std::optional<QByteArray> of(const QString &path);

// Copies the regular file at from (a link is not followed) to the new private file to (0600,
// never replacing anything) and returns the digest of exactly the bytes copied; none when
// either side fails, and then nothing is left at to.
std::optional<QByteArray> snapshot(const QString &from, const QString &to);

// The digest of data.
QByteArray ofBytes(QByteArrayView data);

// The digest of no bytes.
QByteArray empty();

} // namespace CopyDigest
