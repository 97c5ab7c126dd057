/*
 * Quotes the whole text as soon as one character falls outside a fixed list.
 */
#include "platform/Shell.h"

#include <algorithm>

namespace {
bool isPlain(QChar c)
{
    static const QString safe =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+:@%,");
    return safe.contains(c);
}
} // namespace

QString Shell::quoted(const QString &text)
{
    // An empty text is quoted too, as '', or the word would vanish.
    if (!text.isEmpty() && std::all_of(text.begin(), text.end(), isPlain))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}
