#include "files/LocalName.h"

#include "files/RemoteText.h"

#include <QCoreApplication>
#include <algorithm>

bool LocalName::allowed(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // An escaped byte is a lone surrogate (U+DC80...U+DCFF): not a character of these ranges.
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        const char16_t unit = c.unicode();
        return unit == u'/' || unit < 0x20 || (unit >= 0x7f && unit <= 0x9f);
    });
}

QString LocalName::refusal(const QString &name)
{
    return QCoreApplication::translate("LocalName",
                                       "Quillmere can't save “%1” under that name here.")
        .arg(RemoteText::shown(name));
}
