#pragma once

#include <QFile>
#include <QString>
#include <fcntl.h>
#include <unistd.h>

// A descriptor opened without close-on-exec, as a careless library might: the tests that start
// programs check that none of them sees it. It is opened on /dev/null, or on a file made at
// path, whose name a program listing its descriptors would show.
class StrayDescriptor {
public:
    StrayDescriptor() : m_fd(::open("/dev/null", O_RDONLY)) {}
    explicit StrayDescriptor(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT, 0600))
    {
    }
    ~StrayDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StrayDescriptor(const StrayDescriptor &) = delete;
    StrayDescriptor &operator=(const StrayDescriptor &) = delete;

    bool isInherited() const { return m_fd > 2 && !(::fcntl(m_fd, F_GETFD) & FD_CLOEXEC); }

private:
    int m_fd;
};
