#include "terminal/LinkPolicy.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Nested encodings beyond this are no address anyone means: such a link is not opened.
constexpr int MostDecodings = 8;

// The text as a handler that decodes it once more than we do reads it: percent-decoded until
// nothing changes. None when it doesn't settle.
std::optional<QString> decodedFully(QString text)
{
    for (int round = 0; round <= MostDecodings; ++round) {
        const QString decoded = QUrl::fromPercentEncoding(text.toUtf8());
        if (decoded == text)
            return text;
        text = decoded;
    }
    return std::nullopt;
}

// A user or host of an ssh or sftp address as its handler may pass it to ssh: decoded fully,
// blanks trimmed. A handler that trims " -oX" or decodes "%252DoX" twice gets "-oX".
std::optional<QString> asRead(QStringView part)
{
    const std::optional<QString> decoded = decodedFully(part.toString());
    if (!decoded)
        return std::nullopt;
    return decoded->trimmed();
}

bool readsAsOption(QStringView part)
{
    const std::optional<QString> read = asRead(part);
    return !read || read->startsWith(QLatin1Char('-'));
}

// Whether an ssh or sftp address names a server that is no option: a host is there, and
// neither the user nor the host reads as an option. Read from QUrl's parse and from the text
// as written, which a handler may split otherwise.
bool namesServerSafely(const QString &target, const QUrl &url)
{
    // "ssh:-oX" and "ssh:///-oX" have no server: a handler may take the rest for one.
    const std::optional<QString> host = asRead(url.host(QUrl::FullyEncoded));
    if (!host || host->isEmpty())
        return false;
    if (readsAsOption(url.userName(QUrl::FullyEncoded)) ||
        readsAsOption(url.host(QUrl::FullyEncoded)))
        return false;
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
        if (readsAsOption(colon >= 0 ? userInfo.left(colon) : userInfo))
            return false;
    }
    const QStringView written = authority.mid(at + 1);
    const std::optional<QString> writtenHost = asRead(written);
    return writtenHost && !writtenHost->isEmpty() && !readsAsOption(written);
}

// A mailto parameter that makes a mail program attach a file.
bool attachesFile(QStringView item)
{
    // Some mail programs also split at ';': any piece that names an attachment drops the item.
    for (const QStringView piece : item.split(QLatin1Char(';'))) {
        const std::optional<QString> key = decodedFully(piece.left(piece.indexOf(u'=')).toString());
        if (!key || key->contains(QLatin1String("attach"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QUrl withoutAttachments(QUrl url)
{
    // Mail programs that read the parameters to the end of the text take a fragment's
    // "#&attach=…" for one more: a mail address has no use for a fragment.
    url.setFragment(QString());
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
        if (!namesServerSafely(target, url))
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
