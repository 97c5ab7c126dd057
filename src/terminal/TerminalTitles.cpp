/*
 * Turns what a program reports into something the window can use: a title is repaired character by
 * character, while a folder is passed on whole or refused.
 */
#include "terminal/TerminalTitles.h"

#include "platform/Text.h"

#include <QUrl>
#include <algorithm>

namespace {

bool breaksPath(QChar c)
{
    return c.unicode() == 0 || Text::isLineBreak(c);
}

} // namespace

namespace TerminalTitles {

QString title(const QString &reported)
{
    QString line = reported;
    line.replace(Text::lineBreaks(), QStringLiteral(" "));
    // Must come before the filter below, so that "a\tb" becomes "a b" rather than "ab".
    line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    QString clean;
    clean.reserve(line.size());
    for (const QChar c : std::as_const(line)) {
        if (!Text::isInvisibleControl(c.unicode()))
            clean.append(c);
    }
    return clean;
}

std::optional<QString> directory(const QString &reported)
{
    // Decoded for the check alone, since "%0A" shows its line break only here; the caller still
    // gets the encoded text.
    const QString decoded = QUrl::fromPercentEncoding(reported.toUtf8());
    if (std::any_of(reported.cbegin(), reported.cend(), breaksPath) ||
        std::any_of(decoded.cbegin(), decoded.cend(), breaksPath))
        return std::nullopt;
    return reported;
}

} // namespace TerminalTitles
