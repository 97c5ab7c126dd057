/*
 * Lists the sound files of a folder as tones and turns a tone's identifier back into a file.
 * list() strips the extensions, drops names that a variant replaces and sorts the rest; url() puts
 * the extensions back one by one until a file exists, and known() relies on it to replace an
 * identifier that has no file. all() keeps its list for the life of the process; the other
 * functions keep nothing between calls.
 */
#include "kit/AlarmTones.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

const QLatin1String Encore("-EncoreInfinitum");
const char *const Extensions[] = {".oga", ".ogg", ".wav"};

// The file manager's order: letters without regard to case, runs of digits by their value
// ("message 9" before "message 10").
int compareNames(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            const qsizetype startA = i;
            const qsizetype startB = j;
            while (i < a.size() && a.at(i).isDigit())
                ++i;
            while (j < b.size() && b.at(j).isDigit())
                ++j;
            // Leading zeros do not count; then the longer run is the larger number.
            const QString digitsA =
                a.mid(startA, i - startA).remove(QRegularExpression(QStringLiteral("^0+(?=.)")));
            const QString digitsB =
                b.mid(startB, j - startB).remove(QRegularExpression(QStringLiteral("^0+(?=.)")));
            // The pattern spares the last digit, so "000" becomes "0" rather than nothing. "9"
            // against "10" is one digit against two, which gives -1.
            if (digitsA.size() != digitsB.size())
                return digitsA.size() < digitsB.size() ? -1 : 1;
            if (const int order = digitsA.compare(digitsB))
                return order;
            // Equal numbers, as in "tone 01" and "tone 1". Both positions are already past their
            // digits, so the increments below must be skipped.
            continue;
        }
        const int order = QString::compare(a.at(i), b.at(j), Qt::CaseInsensitive);
        if (order != 0)
            return order;
        ++i;
        ++j;
    }
    // At least one name is used up, and the one with text left sorts later: "bell" against "bell
    // 2" gives 0 - 1 = -1.
    return int(a.size() - i > 0) - int(b.size() - j > 0);
}

} // namespace

namespace AlarmTones {

QString standard()
{
    return QStringLiteral("alarm-clock-elapsed");
}

QString fallback()
{
    return QStringLiteral("bell");
}

QString systemFolder()
{
    return QStringLiteral("/usr/share/sounds/freedesktop/stereo");
}

const QList<Tone> &all()
{
    // Function statics are made once, thread-safely.
    static const QList<Tone> tones = list(systemFolder());
    return tones;
}

QList<Tone> list(const QString &folder)
{
    QStringList names;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Readable);
    for (const QFileInfo &file : files) {
        for (const char *extension : Extensions) {
            const QString name = file.fileName();
            if (name.endsWith(QLatin1String(extension)) && name.size() > int(strlen(extension))) {
                const QString id = name.chopped(int(strlen(extension)));
                // A tone present as both .oga and .wav is listed once; url() then takes the .oga
                // file, the earlier one in Extensions.
                if (!names.contains(id))
                    names.append(id);
            }
        }
    }
    // A tone that has a variant ending in "-EncoreInfinitum" is listed as that variant only.
    QSet<QString> replaced;
    // This needs a pass of its own, because a plain name can come before its variant in the
    // listing.
    for (const QString &name : names) {
        if (name.endsWith(Encore))
            replaced.insert(name.chopped(Encore.size()));
    }
    QList<Tone> tones;
    for (const QString &name : names) {
        if (replaced.contains(name))
            continue;
        // No localized names on this platform: a tone is named by its base name.
        const QString base = name.endsWith(Encore) ? name.chopped(Encore.size()) : name;
        // The identifier keeps the suffix, since url() builds the file name from it; only the
        // displayed name loses it.
        tones.append({name, base});
    }
    // Names that differ only in case compare as equal, and the stable sort leaves them in the
    // order of the folder listing.
    std::stable_sort(tones.begin(), tones.end(),
                     [](const Tone &a, const Tone &b) { return compareNames(a.name, b.name) < 0; });
    return tones;
}

std::optional<QUrl> url(const QString &id, const QString &folder)
{
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || id.startsWith(QLatin1Char('.')))
        return std::nullopt;
    for (const char *extension : Extensions) {
        const QFileInfo file(QDir(folder).filePath(id + QLatin1String(extension)));
        if (file.isFile())
            return QUrl::fromLocalFile(file.absoluteFilePath());
    }
    return std::nullopt;
}

QString known(const std::optional<QString> &id, const QString &folder)
{
    if (id && url(*id, folder))
        return *id;
    // Returned without looking for its file, so a caller that needs one must still check url().
    return standard();
}

} // namespace AlarmTones
