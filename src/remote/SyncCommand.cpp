#include "remote/SyncCommand.h"

#include "platform/Shell.h"

namespace SFTP {

QStringList syncPrune(const QStringList &patterns)
{
    if (patterns.isEmpty())
        return {};
    QStringList words{QStringLiteral("(")};
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        const QString &pattern = patterns.at(i);
        if (i > 0)
            words.append(QStringLiteral("-o"));
        if (pattern.contains(QLatin1Char('/'))) {
            words.append(QStringLiteral("-path"));
            words.append(QStringLiteral("./") +
                         (pattern.startsWith(QLatin1Char('/')) ? pattern.mid(1) : pattern));
        } else {
            words.append(QStringLiteral("-name"));
            words.append(pattern);
        }
    }
    words.append(QStringLiteral(")"));
    words.append(QStringLiteral("-prune"));
    return words;
}

QString syncFindCommand(const QString &folder, const QStringList &patterns)
{
    // The folder is the inner shell's $1 and the prune words its "$@" after shift: data,
    // never read as shell text. -printf comes before the prune group, so a filtered folder is
    // listed itself but not entered.
    static const QString script =
        QStringLiteral("cd -- \"$1\" || exit 1; shift; find . -mindepth 1 -printf "
                       "'%y\\t%s\\t%T@\\t%m\\t%U\\t%G\\t%P\\0' \"$@\"");
    QStringList words{QStringLiteral("sh -c"), Shell::quoted(script), QStringLiteral("sh"),
                      Shell::quoted(folder)};
    const QStringList prune = syncPrune(patterns);
    for (const QString &word : prune)
        words.append(Shell::quoted(word));
    return words.join(QLatin1Char(' '));
}

} // namespace SFTP
