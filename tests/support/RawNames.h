#pragma once

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <dirent.h>

// The names in a local folder as the system holds them (hidden ones too, none of "." and ".."),
// sorted by their bytes; none when it can't be read. For names that are not UTF-8.
inline QList<QByteArray> rawNames(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}
