#include "platform/Secure.h"

#include <QByteArray>
#include <QString>
#include <cstring>

// isDetached() is false for shared data and for raw data we do not own, where data() would
// detach (copy); those take fresh zeros instead. Owned data is overwritten over its whole
// allocation: a secret cut shorter (a newline dropped, or truncated to nothing) leaves its
// tail there, and one cut at the front (characters deleted before the first kept one) leaves
// them before data(), where the allocation then starts; capacity() counts from there.

namespace {

template <typename Text> void wipeAllocation(Text &secret)
{
    if (secret.capacity() <= 0)
        return;
    auto *start = secret.data() - secret.data_ptr().freeSpaceAtBegin();
    ::explicit_bzero(start, size_t(secret.capacity()) * sizeof(*start));
}

} // namespace

void Secure::wipe(QByteArray &secret)
{
    if (secret.isDetached())
        wipeAllocation(secret);
    else if (!secret.isEmpty())
        secret = QByteArray(secret.size(), '\0');
}

void Secure::wipe(QString &secret)
{
    if (secret.isDetached())
        wipeAllocation(secret);
    else if (!secret.isEmpty())
        secret = QString(secret.size(), QChar(0));
}
