/*
 * Hashes files, byte ranges and copies with SHA-256. The file functions share one path:
 * openRegular() admits the source, then pour() feeds it to the hash in pieces and, for a snapshot,
 * writes each piece out as well, so digest and copy come from the same single read.
 */
#include "editor/CopyDigest.h"

#include "platform/Descriptor.h"
#include "remote/LocalPaths.h"

#include <QCryptographicHash>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens a regular file to read, never through a link.
int openRegular(const QString &path)
{
    const int fd = ::open(LocalPaths::bytes(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    // The check is on the open descriptor, not the path, so it concerns the very file that will be
    // read.
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        // A write may take only part: 600 of 1000 bytes leaves 400 for the next round.
        data += written;
        size -= written;
    }
    return true;
}

// Reads fd to its end into the hash, and into out when out is open.
bool pour(int fd, QCryptographicHash &hash, int out)
{
    std::array<char, 256 * 1024> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        hash.addData(QByteArrayView(buffer.data(), got));
        if (out >= 0 && !writeAll(out, buffer.data(), got))
            return false;
    }
}

} // namespace

namespace CopyDigest {

std::optional<QByteArray> of(const QString &path)
{
    const Descriptor in(openRegular(path));
    if (in.get() < 0)
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!pour(in.get(), hash, -1))
        return std::nullopt;
    return hash.result();
}

std::optional<QByteArray> snapshot(const QString &from, const QString &to)
{
    const Descriptor in(openRegular(from));
    if (in.get() < 0)
        return std::nullopt;
    const QByteArray target = LocalPaths::bytes(to);
    // O_EXCL makes an existing target fail here, before the unlink below, which therefore only
    // removes a file this call created.
    Descriptor out(
        ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Closing is checked too, since some file systems report a failed write only then.
    if (!pour(in.get(), hash, out.get()) || !out.close()) {
        ::unlink(target.constData());
        return std::nullopt;
    }
    return hash.result();
}

QByteArray ofBytes(QByteArrayView data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

QByteArray empty()
{
    return ofBytes({});
}

} // namespace CopyDigest
