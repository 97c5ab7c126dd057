#include "TreeCpu.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <unistd.h>

namespace {

struct Account {
    qint64 parent = 0;
    // utime + stime + cutime + cstime, in clock ticks.
    qint64 ticks = 0;
};

// A process's parent and ticks from its stat file; none once it has gone.
bool readAccount(const QString &pid, Account *account)
{
    QFile file(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    // The command name, in parentheses, may hold spaces: the fields follow its last ")".
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // From the state (field 3): parent is field 4, utime to cstime fields 14 to 17.
    if (fields.size() < 15)
        return false;
    account->parent = fields.at(1).toLongLong();
    account->ticks = 0;
    for (int field = 11; field <= 14; ++field)
        account->ticks += fields.at(field).toLongLong();
    return true;
}

} // namespace

double treeCpuMs()
{
    QHash<qint64, Account> accounts;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        Account account;
        if (number && readAccount(pid, &account))
            accounts.insert(id, account);
    }
    const qint64 self = ::getpid();
    qint64 ticks = 0;
    for (auto it = accounts.cbegin(); it != accounts.cend(); ++it) {
        // Counted when this process is among its ancestors (or is it).
        qint64 at = it.key();
        for (int depth = 0; at > 1 && depth < 64; ++depth) {
            if (at == self) {
                ticks += it->ticks;
                break;
            }
            at = accounts.value(at).parent;
        }
    }
    return double(ticks) * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}
