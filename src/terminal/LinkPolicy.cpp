#include "terminal/LinkPolicy.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

bool startsWithDash(QStringView encoded)
{
    return QUrl::fromPercentEncoding(encoded.toUtf8()).startsWith(QLatin1Char('-'));
}

// Read from the text as written rather than from QUrl's parse alone, which may tolerate or
// reshape what a handler later reads as an option.
bool hasOptionLikeUserOrHost(const QString &target, const QUrl &url)
{
    if (url.userName(QUrl::FullyDecoded).startsWith(QLatin1Char('-')) ||
        url.host(QUrl::FullyDecoded).startsWith(QLatin1Char('-')))
        return true;
    const qsizetype schemeEnd = target.indexOf(QLatin1String("://"));
    if (schemeEnd < 0)
        return false;
    QStringView authority = QStringView(target).mid(schemeEnd + 3);
    const qsizetype end = authority.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    if (end >= 0)
        authority = authority.left(end);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QStringView userInfo = authority.left(at);
        const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
        if (startsWithDash(colon >= 0 ? userInfo.left(colon) : userInfo))
            return true;
    }
    return startsWithDash(authority.mid(at + 1));
}

// A mailto parameter that makes a mail program attach a file.
bool attachesFile(QStringView item)
{
    // Some mail programs also split at ';': any piece that names an attachment drops the item.
    for (const QStringView piece : item.split(QLatin1Char(';'))) {
        const QStringView key = piece.left(piece.indexOf(QLatin1Char('=')));
        if (QUrl::fromPercentEncoding(key.toUtf8())
                .contains(QLatin1String("attach"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QUrl withoutAttachments(QUrl url)
{
    if (!url.hasQuery())
        return url;
    QStringList kept;
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QStringView item : QStringView(query).split(QLatin1Char('&'))) {
        if (!attachesFile(item))
            kept << item.toString();
    }
    if (kept.isEmpty())
        url.setQuery(QString());
    else
        url.setQuery(kept.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

} // namespace

namespace LinkPolicy {

std::optional<QUrl> openable(const QString &target)
{
    const QUrl url(target);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url;
    if (scheme == QLatin1String("ssh") || scheme == QLatin1String("sftp")) {
        if (hasOptionLikeUserOrHost(target, url))
            return std::nullopt;
        return url;
    }
    if (scheme == QLatin1String("mailto"))
        return withoutAttachments(url);
    return std::nullopt;
}

bool showsOtherTarget(const QString &shown, const QString &target)
{
    return shown.trimmed() != target.trimmed();
}

} // namespace LinkPolicy
