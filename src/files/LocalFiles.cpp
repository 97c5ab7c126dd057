/*
 * Converts between clipboard or drag data and lists of local paths, keeping no state between
 * calls. Both branches of reading pass each URL through one filter that appends to the caller's
 * list, so order and duplicates survive.
 */
#include "files/LocalFiles.h"

#include <QList>
#include <QMimeData>
#include <QUrl>

namespace LocalFiles {

namespace {

void addPath(QStringList &paths, const QUrl &url)
{
    if (!url.isValid() || !url.isLocalFile())
        return;
    const QString path = url.toLocalFile();
    if (!path.isEmpty())
        paths.append(path);
}

} // namespace

QStringList read(const QMimeData *data)
{
    QStringList paths;
    if (!data)
        return paths;
    // URLs win outright: the GNOME data is not consulted even when none of them is local.
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        paths.reserve(urls.size());
        for (const QUrl &url : urls)
            addPath(paths, url);
        return paths;
    }
    if (!data->hasFormat(QLatin1String(GnomeCopiedFiles)))
        return paths;
    // The first line says copy or cut; each further line is one URL.
    const QList<QByteArray> lines = data->data(QLatin1String(GnomeCopiedFiles)).split('\n');
    // Trimming drops a carriage return and empties the piece after a final newline, which is then
    // skipped.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (!line.isEmpty())
            addPath(paths, QUrl::fromEncoded(line, QUrl::StrictMode));
    }
    return paths;
}

void write(QMimeData &data, const QStringList &paths)
{
    QList<QUrl> urls;
    urls.reserve(paths.size());
    QByteArray copied("copy");
    for (const QString &path : paths) {
        const QUrl url = QUrl::fromLocalFile(path);
        urls.append(url);
        copied += '\n' + url.toEncoded();
    }
    data.setUrls(urls);
    data.setData(QLatin1String(GnomeCopiedFiles), copied);
    data.setText(paths.join(QLatin1Char('\n')));
}

} // namespace LocalFiles
