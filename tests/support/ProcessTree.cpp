/*
 * Reads each process's parent, state and processor time from /proc, then links children to parents
 * to find or count what lies below one process.
 */
#include "ProcessTree.h"

#include <QDir>
#include <QFile>

QHash<qint64, ProcessTree::Process> ProcessTree::now()
{
    QHash<qint64, Process> all;
    const QStringList ids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &id : ids) {
        bool number = false;
        const qint64 pid = id.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process may end between the listing and this read; it is then left out.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses, so the
        // fields start after the last ')'.
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0)
            continue;
        // Skips ") ", so index 0 is field 3: "7 (a b) S 1" gives "S" and "1", and fields 14 to 17
        // are at 11 to 14.
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() < 2 || fields.at(0).isEmpty())
            continue;
        Process process{fields.at(1).toLongLong(), fields.at(0).at(0), 0};
        // From the state (field 3): utime to cstime are fields 14 to 17.
        for (int field = 11; field <= 14 && field < fields.size(); ++field)
            process.ticks += fields.at(field).toLongLong();
        all.insert(pid, process);
    }
    return all;
}

QList<qint64> ProcessTree::descendants(const QHash<qint64, Process> &all, qint64 pid)
{
    QHash<qint64, QList<qint64>> children;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        children[it->parent].append(it.key());
    QList<qint64> found = children.value(pid);
    // The list grows while it is walked, one generation after another, until no entry adds
    // children. The pid itself isn't included.
    for (qsizetype i = 0; i < found.size(); ++i)
        found.append(children.value(found.at(i)));
    return found;
}

QList<qint64> ProcessTree::descendants(qint64 pid)
{
    return descendants(now(), pid);
}

ProcessTree::Count ProcessTree::below(qint64 pid)
{
    // One snapshot serves both the walk and the states, so every descendant found has its entry.
    const QHash<qint64, Process> all = now();
    Count count;
    for (const qint64 next : descendants(all, pid)) {
        ++count.live;
        count.unreaped += all.value(next).state == 'Z' ? 1 : 0;
    }
    return count;
}
