#pragma once

#include <QFile>
#include <QString>
#include <sys/stat.h>

// Whether a socket file is at path (a control master listens there).
inline bool isSocket(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}
