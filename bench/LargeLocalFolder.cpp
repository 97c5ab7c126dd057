/*
 * Builds a big folder on first use and hands the same one to every later caller, because making it
 * is slow. One static pointer owns it: shared() fills it and release() empties it, after which
 * references from shared() are dangling and the next call builds a new folder.
 */
#include "LargeLocalFolder.h"

#include "platform/Defaults.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::unique_ptr<LargeLocalFolder> &made()
{
    static std::unique_ptr<LargeLocalFolder> folder;
    return folder;
}

} // namespace

LargeLocalFolder &LargeLocalFolder::shared()
{
    if (!made()) {
        auto f = std::make_unique<LargeLocalFolder>();
        f->large = f->dir.filePath(QStringLiteral("large"));
        f->small = f->dir.filePath(QStringLiteral("small"));
        QDir(f->dir.path()).mkdir(QStringLiteral("large"));
        QDir(f->dir.path()).mkdir(QStringLiteral("small"));
        const QByteArray base = QFile::encodeName(f->large) + '/';
        for (int i = 0; i < Entries; ++i) {
            // Padded to six digits, so names sort in number order and entry 0 gets the name the
            // links point to.
            const QByteArray path = base + "entry-" + QByteArray::number(i).rightJustified(6, '0');
            // Entry 0 is a folder, 1 a link, 2 an empty file and 3 a file of one byte.
            if (i % 10 == 0) {
                ::mkdir(path.constData(), 0755);
            } else if (i % 100 == 1) {
                ::symlink("entry-000000", path.constData());
            } else {
                const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
                if (fd >= 0) {
                    [[maybe_unused]] const ssize_t written = ::write(fd, "x", size_t(i % 2));
                    ::close(fd);
                }
            }
        }
        f->settings = std::make_unique<Defaults>(f->dir.filePath(QStringLiteral("settings.ini")));
        made() = std::move(f);
    }
    return *made();
}

void LargeLocalFolder::release()
{
    made().reset();
}
