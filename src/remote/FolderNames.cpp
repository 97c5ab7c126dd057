#include "remote/FolderNames.h"

#include "platform/Shell.h"
#include "remote/RemoteText.h"

#include <QStringList>
#include <algorithm>

namespace {

// Enters each folder given as an argument in turn and prints, each after a tag ("d" for a link
// that leads to a folder, "." for anything else) and before a NUL: every name that does not
// print plainly (a byte outside printable ASCII, or a backslash: the C locale's patterns match
// bytes, and the bracket holds the printable ones but the backslash), then the links among the
// other names that lead to folders. Should a name have a line feed, a record "*" says that
// every name of the folder follows instead of the links. A "/" ends a folder's records, and a
// folder it can't enter prints "!" alone: neither can begin a record, and each folder's output
// has its end, so an output cut short is recognised.
//
// Of one folder, the links are told from the "@" that ls puts after a link (GNU's --file-type
// needs no look at each file, where -F checks every file for an execute bit) and then tested:
// in a large folder that costs far less than the shell's look at each name. The shell picks
// those lines out itself: a filter program beside ls would cost a start and a pipe, and a
// pipe's every write wakes its reader, which costs more than the shell's match of each line.
// Of several folders, which are mostly small, each name is looked at: starting a program for
// each folder would cost more.
const QString NamesScript = QStringLiteral(
    "LC_ALL=C; export LC_ALL; unset QUOTING_STYLE CLICOLOR_FORCE; n='\n'\n"
    "for d; do if cd -- \"$d\" 2>/dev/null; then lf=\n"
    "for f in *[!]-~\\ -[]* .*[!]-~\\ -[]*; do "
    "if [ -L \"$f\" ] && [ -d \"$f\" ]; then t=d; elif [ -e \"$f\" ] || [ -L \"$f\" ]; then t=.; "
    "else continue; fi; printf \"%s%s\\0\" \"$t\" \"$f\"; case $f in *\"$n\"*) lf=1;; esac; done\n"
    "if [ -n \"$lf\" ]; then printf \"*\\0\"; for f in * .[!.]* ..?*; do "
    "if [ -L \"$f\" ] && [ -d \"$f\" ]; then t=d; elif [ -e \"$f\" ] || [ -L \"$f\" ]; then t=.; "
    "else continue; fi; printf \"%s%s\\0\" \"$t\" \"$f\"; done\n"
    "elif [ $# -gt 1 ]; then for f in * .[!.]* ..?*; do "
    "if [ -L \"$f\" ] && [ -d \"$f\" ]; then printf \"d%s\\0\" \"$f\"; fi; done\n"
    "else set -f; IFS=$n; "
    "for f in $(ls -f --file-type 2>/dev/null || ls -fF); do case $f in *@) f=${f%@}; "
    "if [ -L \"$f\" ] && [ -d \"$f\" ]; then printf \"d%s\\0\" \"$f\"; fi;; esac; done; "
    "set +f; fi\n"
    "printf /; else printf !; fi; done");

// The record that says every name follows.
const QString EveryName = QStringLiteral("*");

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
    QString arguments;
    for (const QString &folder : folders)
        arguments += QLatin1Char(' ') + Shell::quoted(folder);
    // Starting a program is most of what the script costs in a small folder: it runs in the
    // shell that is given it, unless sudo must start one as root.
    if (asRoot)
        return QStringLiteral("sudo -n sh -c ") + Shell::quoted(NamesScript) +
               QStringLiteral(" sh") + arguments;
    return QStringLiteral("set --") + arguments + QLatin1Char('\n') + NamesScript;
}

QList<std::optional<FolderNames>> FolderNames::readAll(QStringView output, qsizetype count)
{
    QList<std::optional<FolderNames>> all;
    all.reserve(count);
    qsizetype at = 0;
    FolderNames result;
    while (at < output.size() && all.size() < count) {
        const QChar tag = output.at(at);
        if (tag == QLatin1Char('/') || tag == QLatin1Char('!')) {
            if (tag == QLatin1Char('/')) {
                // Every name: the plain links to folders too.
                if (result.complete)
                    result.names.unite(result.folderLinks);
                all.append(std::move(result));
            } else {
                all.append(std::nullopt);
            }
            result = FolderNames();
            ++at;
            continue;
        }
        const qsizetype end = output.indexOf(QChar(0), at);
        if (end < 0)
            break;
        const QStringView record = output.mid(at, end - at);
        at = end + 1;
        if (record == EveryName) {
            result.complete = true;
            continue;
        }
        if (record.size() < 2 || (tag != QLatin1Char('d') && tag != QLatin1Char('.')))
            break;
        const QString name = record.mid(1).toString();
        if (tag == QLatin1Char('d'))
            result.folderLinks.insert(name);
        if (tag == QLatin1Char('.') || !printsPlainly(name))
            result.names.insert(name);
    }
    // The folders after one whose output was cut short have none.
    while (all.size() < count)
        all.append(std::nullopt);
    return all;
}

bool FolderNames::printsPlainly(const QString &name)
{
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F && c != QLatin1Char('\\');
    });
}

bool FolderNames::hasLineFeeds() const
{
    return std::any_of(names.cbegin(), names.cend(),
                       [](const QString &name) { return name.contains(QLatin1Char('\n')); });
}

QList<RemoteFile> FolderNames::checked(QList<RemoteFile> rows) const
{
    if (!complete) {
        // No name has a line feed: each row is one name's, and a plain one is that name.
        QSet<QString> shown;
        rows.removeIf([&](const RemoteFile &row) {
            if (printsPlainly(row.name))
                return false;
            if (!names.contains(row.name) || shown.contains(row.name))
                return true;
            shown.insert(row.name);
            return false;
        });
        for (RemoteFile &row : rows)
            row.folderLink = row.kind == RemoteFile::Kind::Link && folderLinks.contains(row.name);
        return rows;
    }

    // The names with a line feed, in sftp's order, each as its lines.
    QStringList broken;
    for (const QString &name : names) {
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
        if (names.contains(row.name) && !shown.contains(row.name)) {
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
            if (lines.size() > 1 && names.contains(lines.first())) {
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
    if (names.isEmpty())
        return 0;
    QSet<QString> left = names;
    for (const RemoteFile &row : rows) {
        // A plain row stands for no odd name.
        if (complete || !printsPlainly(row.name))
            left.remove(row.name);
    }
    return left.size();
}
