#pragma once

#include <QByteArray>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

// Mounts an empty memory file system of the given size at path, in a mount namespace of the
// calling thread's own that passes nothing on to the system's; false where the process may
// not (it needs to be root). Call it from the main thread: the children it starts and the
// main thread see the volume, threads of the pools do not.
inline bool mountedVolume(const QByteArray &path, const QByteArray &size = "1m")
{
    static const bool own = ::unshare(CLONE_NEWNS) == 0 &&
                            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!own)
        return false;
    ::mkdir(path.constData(), 0755);
    return ::mount("quillmere-test", path.constData(), "tmpfs", 0,
                   ("size=" + size + ",mode=0755").constData()) == 0;
}
