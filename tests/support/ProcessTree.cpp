#include "ProcessTree.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>

namespace {

struct Entry {
    qint64 parent = 0;
    char state = '?';
};

// Every process's parent and state, from /proc/<pid>/stat ("pid (name) state ppid ...", where
// the name may hold blanks and parentheses: the fields start after the last ')').
QHash<qint64, Entry> processes()
{
    QHash<qint64, Entry> all;
    const QStringList ids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &id : ids) {
        bool number = false;
        const qint64 pid = id.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() < 2 || fields.at(0).isEmpty())
            continue;
        all.insert(pid, {fields.at(1).toLongLong(), fields.at(0).at(0)});
    }
    return all;
}

QList<qint64> descendantsIn(const QHash<qint64, Entry> &all, qint64 pid)
{
    QHash<qint64, QList<qint64>> children;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        children[it->parent].append(it.key());
    QList<qint64> found = children.value(pid);
    for (qsizetype i = 0; i < found.size(); ++i)
        found.append(children.value(found.at(i)));
    return found;
}

} // namespace

ProcessTree::Count ProcessTree::below(qint64 pid)
{
    const QHash<qint64, Entry> all = processes();
    Count count;
    for (const qint64 next : descendantsIn(all, pid)) {
        ++count.live;
        count.unreaped += all.value(next).state == 'Z' ? 1 : 0;
    }
    return count;
}

QList<qint64> ProcessTree::descendants(qint64 pid)
{
    return descendantsIn(processes(), pid);
}
