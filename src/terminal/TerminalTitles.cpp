#include "terminal/TerminalTitles.h"

#include "platform/Text.h"

#include <QUrl>
#include <algorithm>

namespace {

bool isHidden(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
           (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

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
    line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    QString clean;
    clean.reserve(line.size());
    for (const QChar c : std::as_const(line)) {
        if (!isHidden(c.unicode()))
            clean.append(c);
    }
    return clean;
}

std::optional<QString> directory(const QString &reported)
{
    const QString decoded = QUrl::fromPercentEncoding(reported.toUtf8());
    if (std::any_of(reported.cbegin(), reported.cend(), breaksPath) ||
        std::any_of(decoded.cbegin(), decoded.cend(), breaksPath))
        return std::nullopt;
    return reported;
}

} // namespace TerminalTitles
