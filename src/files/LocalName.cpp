#include "files/LocalName.h"

#include "platform/Text.h"
#include "remote/RemoteText.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

namespace {

// A character that must not stand in a local name, or "/". An escaped byte is a lone surrogate
// (U+DC80...U+DCFF): not a character of these ranges.
bool refused(char16_t unit)
{
    return unit < 0x20 || (unit >= 0x7f && unit <= 0x9f) || (unit >= 0x200b && unit <= 0x200f) ||
           (unit >= 0x2028 && unit <= 0x202e) || (unit >= 0x2066 && unit <= 0x2069) ||
           unit == 0xfeff;
}

} // namespace

bool LocalName::allowed(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return std::none_of(name.cbegin(), name.cend(),
                        [](QChar c) { return c.unicode() == u'/' || refused(c.unicode()); });
}

std::optional<QString> LocalName::refusedPart(const QString &path)
{
    const QStringList names = path.split(QLatin1Char('/'));
    const auto found = std::find_if(names.cbegin(), names.cend(),
                                    [](const QString &name) { return !allowed(name); });
    if (found == names.cend())
        return std::nullopt;
    return *found;
}

QString LocalName::coded(const QString &text)
{
    QString shown;
    for (const QChar c : RemoteText::shown(text)) {
        if (refused(c.unicode()))
            shown +=
                QStringLiteral("<U+%1>").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

QString LocalName::refusal(const QString &name)
{
    return QCoreApplication::translate("LocalName",
                                       "Quillmere can't save “%1” under that name here.")
        .arg(coded(name));
}

bool LocalName::hasControl(const QString &path)
{
    return std::any_of(path.cbegin(), path.cend(), [](QChar c) {
        const char16_t unit = c.unicode();
        return unit < 0x20 || (unit >= 0x7f && unit <= 0x9f) || Text::isLineBreak(c);
    });
}
