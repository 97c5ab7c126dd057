#include "kit/VersionLine.h"

#include "platform/Text.h"

#include <QCoreApplication>

namespace {
// The entry as text, or nothing when it is missing or of another type (a build stored as a
// number is not a build here).
std::optional<QString> textEntry(const QVariantMap &info, const char *key)
{
    const QVariant value = info.value(QLatin1String(key));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

QString trimmedBlanks(const QString &text)
{
    return Text::trimmedBy(text,
                           [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}
} // namespace

namespace VersionLine {
QString text(const QVariantMap &info)
{
    const QString version = textEntry(info, shortVersionKey).value_or(QStringLiteral("?"));
    const QString build = trimmedBlanks(textEntry(info, buildKey).value_or(QString()));
    if (!build.isEmpty() && build != version) {
        //: The About panel's version line: %1 is the version, %2 the build.
        return QCoreApplication::translate("AboutView", "Version %1 (%2)").arg(version, build);
    }
    //: The About panel's version line: %1 is the version.
    return QCoreApplication::translate("AboutView", "Version %1").arg(version);
}
} // namespace VersionLine
