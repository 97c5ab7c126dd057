// Writes the application's desktop entry for an install: the same text the login item and
// a per-user install write, for the program at its installed path.
#include "kit/DesktopEntry.h"

#include <QFile>
#include <QString>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output file> <installed program path>\n", argv[0]);
        return 2;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(DesktopEntry::forExecutable(QString::fromLocal8Bit(argv[2]))) < 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
