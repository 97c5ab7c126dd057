#include "remote/FolderNames.h"

#include "platform/Shell.h"
#include "remote/RemoteText.h"

#include <QStringList>
#include <algorithm>

namespace {

// Enters each folder given as an argument in turn and prints each name in it after a tag ("d"
// for a link that leads to a folder, "." for anything else) and before a NUL, then a "/"; a
// folder it can't enter prints "!" alone. Neither can begin a name's record, and each folder's
// output has its end, so an output cut short is recognised.
const QString NamesScript = QStringLiteral(
    "for d; do if cd -- \"$d\" 2>/dev/null; then for f in * .[!.]* ..?*; do if [ -L \"$f\" ] && "
    "[ -d \"$f\" ]; then t=d; elif [ -e \"$f\" ] || [ -L \"$f\" ]; then t=.; else continue; fi; "
    "printf \"%s%s\\0\" \"$t\" \"$f\"; done; printf /; else printf !; fi; done");

} // namespace

QString FolderNames::command(const QString &folder, bool asRoot)
{
    return command(QStringList{folder}, asRoot);
}

std::optional<FolderNames> FolderNames::read(const QString &output)
{
    return readAll(output, 1).constFirst();
}

QString FolderNames::command(const QStringList &folders, bool asRoot)
{
    QString command = QStringLiteral("sh -c ") + Shell::quoted(NamesScript) + QStringLiteral(" sh");
    for (const QString &folder : folders)
        command += QLatin1Char(' ') + Shell::quoted(folder);
    return asRoot ? QStringLiteral("sudo -n ") + command : command;
}

QList<std::optional<FolderNames>> FolderNames::readAll(QStringView output, qsizetype count)
{
    QList<std::optional<FolderNames>> all;
    all.reserve(count);
    qsizetype at = 0;
    FolderNames names;
    while (at < output.size() && all.size() < count) {
        const QChar tag = output.at(at);
        if (tag == QLatin1Char('/') || tag == QLatin1Char('!')) {
            all.append(tag == QLatin1Char('/') ? std::optional<FolderNames>(std::move(names))
                                               : std::nullopt);
            names = FolderNames();
            ++at;
            continue;
        }
        const qsizetype end = output.indexOf(QChar(0), at);
        if (end < 0 || end - at < 2 || (tag != QLatin1Char('d') && tag != QLatin1Char('.')))
            break;
        const QString name = output.mid(at + 1, end - at - 1).toString();
        if (tag == QLatin1Char('d'))
            names.folderLinks.insert(name);
        names.all.insert(name);
        at = end + 1;
    }
    // The folders after one whose output was cut short have none.
    while (all.size() < count)
        all.append(std::nullopt);
    return all;
}

bool FolderNames::hasLineFeeds() const
{
    return std::any_of(all.cbegin(), all.cend(),
                       [](const QString &name) { return name.contains(QLatin1Char('\n')); });
}

QList<RemoteFile> FolderNames::checked(const QList<RemoteFile> &rows) const
{
    // The names with a line feed, in sftp's order, each as its lines.
    QStringList broken;
    for (const QString &name : all) {
        if (name.contains(QLatin1Char('\n')))
            broken.append(name);
    }
    // sftp lists in the order of the names' bytes.
    std::sort(broken.begin(), broken.end(), [](const QString &a, const QString &b) {
        return RemoteText::encode(a) < RemoteText::encode(b);
    });
    QList<QStringList> brokenLines;
    brokenLines.reserve(broken.size());
    for (const QString &name : std::as_const(broken))
        brokenLines.append(name.split(QLatin1Char('\n')));
    QList<bool> placed(broken.size(), false);

    QList<RemoteFile> result;
    result.reserve(rows.size());
    QSet<QString> shown;
    const auto keep = [&](RemoteFile row) {
        if (shown.contains(row.name))
            return;
        shown.insert(row.name);
        row.folderLink = row.kind == RemoteFile::Kind::Link && folderLinks.contains(row.name);
        result.append(row);
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const RemoteFile &row = rows.at(i);
        // A name's row comes before the rows of the longer names that start with its text and
        // a line feed (sftp sorts by bytes): a second row of a shown name is such a name's.
        if (all.contains(row.name) && !shown.contains(row.name)) {
            keep(row);
            continue;
        }
        // The first lines of a longer name: the row's columns are that name's.
        const QStringList lines = row.name.split(QLatin1Char('\n'));
        qsizetype found = -1;
        for (qsizetype n = 0; n < brokenLines.size() && found < 0; ++n) {
            const QStringList &whole = brokenLines.at(n);
            if (!placed.at(n) && !shown.contains(broken.at(n)) && whole.size() > lines.size() &&
                std::equal(lines.cbegin(), lines.cend(), whole.cbegin()))
                found = n;
        }
        if (found < 0) {
            // A name that starts with a line feed prints its first line as a row without a
            // name, which reads as more lines of the row before it.
            if (lines.size() > 1 && all.contains(lines.first())) {
                RemoteFile first = row;
                first.name = lines.first();
                keep(first);
            }
            continue;
        }
        placed[found] = true;
        RemoteFile whole = row;
        whole.name = broken.at(found);
        keep(whole);
        // The rest of its lines, whatever rows they read as.
        qsizetype left = brokenLines.at(found).size() - lines.size();
        while (left > 0 && i + 1 < rows.size()) {
            ++i;
            left -= 1 + rows.at(i).name.count(QLatin1Char('\n'));
        }
    }
    return result;
}

qsizetype FolderNames::unshown(const QList<RemoteFile> &rows) const
{
    QSet<QString> left = all;
    for (const RemoteFile &row : rows)
        left.remove(row.name);
    return left.size();
}
