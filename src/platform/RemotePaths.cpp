/*
 * Turns path lists into UTF-8 bytes and back, with a NUL after each path.
 */
#include "platform/RemotePaths.h"

QByteArray RemotePaths::encode(const QStringList &paths)
{
    QByteArray data;
    for (const QString &path : paths)
        data += path.toUtf8() + '\0';
    return data;
}

QStringList RemotePaths::decode(const QByteArray &data)
{
    QStringList paths;
    // Splitting "a\0b\0" gives a, b and an empty piece.
    for (const QByteArray &piece : data.split('\0'))
        paths << QString::fromUtf8(piece);
    if (data.endsWith('\0') || data.isEmpty())
        paths.removeLast(); // the terminator, or no path at all
    return paths;
}
