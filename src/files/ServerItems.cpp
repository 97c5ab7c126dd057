/*
 * Turns one panel's remote paths into clipboard or drag bytes and reads them back. The writer puts
 * a NUL between items; the reader splits at NULs first, then at the line feed inside each item,
 * and drops an item that fails a check without giving up the rest. The panel filter works on the
 * reader's result, so the own-process check covers it too.
 */
#include "files/ServerItems.h"

#include "platform/MainThread.h"
#include "platform/OwnMimeData.h"
#include "remote/RemoteText.h"

#include <QMimeData>

namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Only the bare 8-4-4-4-12 form: QUuid::fromString also takes braces around it.
std::optional<QUuid> strictUuid(QStringView text)
{
    // Checked first, so that the fixed dash positions below all exist.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text.at(i) != u'-' : !isHexDigit(text.at(i)))
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

} // namespace

QByteArray SFTP::encodeServerItems(const QUuid &panel, const QStringList &paths)
{
    const QByteArray id = panel.toString(QUuid::WithoutBraces).toUpper().toLatin1();
    QByteArray bytes;
    for (const QString &path : paths) {
        // An item holds at least the id and a line feed, so bytes is empty only before the first
        // one and no separator leads the data.
        if (!bytes.isEmpty())
            bytes.append('\0');
        bytes.append(id + '\n' + RemoteText::encode(path));
    }
    return bytes;
}

QList<SFTP::ServerItem> SFTP::serverItems(const QMimeData *data)
{
    QM_ASSERT_MAIN_THREAD();
    QList<ServerItem> items;
    const QString type = QString::fromLatin1(kServerItemType);
    if (!OwnMimeData::isOwn(data) || !data->hasFormat(type))
        return items;
    const QByteArray bytes = data->data(type);
    for (const QByteArray &item : bytes.split('\0')) {
        if (item.isEmpty())
            continue;
        const QString text = RemoteText::decode(item);
        // Only the first line feed separates, so a path that contains one stays whole: after the
        // UUID, "\n/a\nb" gives the path "/a\nb".
        const qsizetype feed = text.indexOf(QLatin1Char('\n'));
        if (feed < 0)
            continue;
        const QStringView panel = QStringView(text).left(feed);
        const QString path = text.mid(feed + 1);
        // An empty part is dropped, so the item then has one part only.
        if (panel.isEmpty() || path.isEmpty())
            continue;
        const std::optional<QUuid> uuid = strictUuid(panel);
        if (!uuid)
            continue;
        items.append(ServerItem{*uuid, path});
    }
    return items;
}

std::optional<QStringList> SFTP::draggedServerItems(const QMimeData *data, const QUuid &panel)
{
    QM_ASSERT_MAIN_THREAD();
    QStringList paths;
    for (const ServerItem &item : serverItems(data)) {
        if (item.panel == panel)
            paths.append(item.path);
    }
    // Foreign data and items of other panels only both end here, so a caller that gets a list can
    // count on at least one path.
    if (paths.isEmpty())
        return std::nullopt;
    return paths;
}
