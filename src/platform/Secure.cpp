#include "platform/Secure.h"

#include <QByteArray>
#include <QString>
#include <cstring>

// isDetached() is false for shared data and for raw data we do not own, where data() would
// detach (copy); those take fresh zeros instead. Owned data is overwritten up to its
// capacity: a secret cut shorter (a newline dropped, or truncated to nothing) leaves its
// tail there.

void Secure::wipe(QByteArray &secret)
{
    if (secret.isDetached()) {
        if (secret.capacity() > 0)
            ::explicit_bzero(secret.data(), size_t(secret.capacity()));
    } else if (!secret.isEmpty()) {
        secret = QByteArray(secret.size(), '\0');
    }
}

void Secure::wipe(QString &secret)
{
    if (secret.isDetached()) {
        if (secret.capacity() > 0)
            ::explicit_bzero(secret.data(), size_t(secret.capacity()) * sizeof(QChar));
    } else if (!secret.isEmpty()) {
        secret = QString(secret.size(), QChar(0));
    }
}
