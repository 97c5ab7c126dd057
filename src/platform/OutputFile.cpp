#include "platform/OutputFile.h"

#include "platform/SystemError.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tries at a free random name, should the folder's file system have no unnamed files.
constexpr int NameAttempts = 16;

qint64 readAt(int descriptor, char *data, qint64 size, qint64 offset)
{
    for (;;) {
        const ssize_t got = ::pread(descriptor, data, size_t(size), off_t(offset));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

} // namespace

OutputFile::OutputFile(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    m_descriptor = ::open(path.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_descriptor >= 0)
        return;
    // Without O_TMPFILE (an older kernel, or a file system that lacks it): a new file of a
    // random name, removed before anything is written to it.
    int error = errno;
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QByteArray name = path + "/.output-" +
                                QByteArray::number(QRandomGenerator::system()->generate64(), 16)
                                    .rightJustified(16, '0');
        m_descriptor =
            ::open(name.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_descriptor >= 0) {
            ::unlink(name.constData());
            return;
        }
        error = errno;
        if (error != EEXIST)
            break;
    }
    m_error = SystemError::message(error);
}

OutputFile::~OutputFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

QByteArray OutputFile::readMore(qsizetype max)
{
    // As much as is there: no buffer larger than what it holds.
    struct stat status {};
    if (m_descriptor < 0 || max <= 0 || ::fstat(m_descriptor, &status) != 0 ||
        status.st_size <= m_read)
        return {};
    QByteArray bytes(qsizetype(std::min<qint64>(max, status.st_size - m_read)), Qt::Uninitialized);
    const qint64 got = readAt(m_descriptor, bytes.data(), bytes.size(), m_read);
    if (got <= 0)
        return {};
    m_read += got;
    bytes.truncate(got);
    return bytes;
}

QByteArray OutputFile::all() const
{
    struct stat status {};
    if (m_descriptor < 0 || ::fstat(m_descriptor, &status) != 0 || status.st_size <= 0)
        return {};
    QByteArray bytes(qsizetype(status.st_size), Qt::Uninitialized);
    qint64 at = 0;
    while (at < bytes.size()) {
        const qint64 got = readAt(m_descriptor, bytes.data() + at, bytes.size() - at, at);
        if (got <= 0)
            break;
        at += got;
    }
    bytes.truncate(at);
    return bytes;
}
