/*
 * Edits the list of custom themes held in the settings. An operation loads the list, works on its
 * own copy and stores it whole, so an early return before the store leaves the settings as they
 * were. Where the name of the active theme changes too, the list is stored first and the name
 * second, so the name can be looked up by then. Importing is split in two: readFiles() touches
 * files but no settings, addRead() touches settings but no files, which lets the slow half run on
 * another thread.
 */
#include "settings/ThemeList.h"

#include "kit/AppearanceSettings.h"
#include "model/HostStore.h"
#include "model/Theme.h"
#include "model/ThemeNames.h"
#include "platform/Defaults.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

struct ThemeListTexts {
    Q_DECLARE_TR_FUNCTIONS(AppearancePane)
};

constexpr int AnsiCount = 16;

// Points into the given theme, so the pointer holds only while that theme and its ANSI list stay
// unchanged. Null for an ANSI index outside 0 to 15.
QString *field(Theme &theme, ThemeList::ColorField which)
{
    switch (which.kind) {
    case ThemeList::ColorField::Background:
        return &theme.background;
    case ThemeList::ColorField::Foreground:
        return &theme.foreground;
    case ThemeList::ColorField::Ansi:
        if (which.index < 0 || which.index >= AnsiCount)
            return nullptr;
        // A list of 8 colours gets 8 black ones appended, so that even index 15 can be written.
        while (theme.ansi.size() < AnsiCount)
            theme.ansi.append(QStringLiteral("000000"));
        return &theme.ansi[which.index];
    }
    return nullptr;
}

// The bytes of a colour file, none for anything but a regular file of a sane size: a FIFO or
// a device would block the main thread, a huge file fill the memory.
std::optional<QByteArray> readColorFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > ThemeList::MaxImportBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The file may have grown since its size was checked. Asking for one byte beyond the limit
    // tells a file that is too long from one of exactly 1048576 bytes.
    QByteArray data = file.read(ThemeList::MaxImportBytes + 1);
    if (data.size() > ThemeList::MaxImportBytes)
        return std::nullopt;
    return data;
}

// The text as the footer's inline Markdown shows it: each mark that could start emphasis, code
// or a link behind a backslash.
QString markdownEscaped(const QString &text)
{
    // The backslash is among the marks, or one in a file name would swallow the escape that
    // follows it: "a_b" becomes "a\_b".
    static const QString marks = QStringLiteral("\\`*_[]");
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (marks.contains(c))
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    return escaped;
}

} // namespace

namespace ThemeList {

QString addCopy(Defaults &settings)
{
    QList<Theme> themes = Theme::custom(settings);
    Theme copy = Theme::named(settings.get(Settings::Theme), themes);
    // Dracula gives "Dracula custom"; freeName() gets the stored list to avoid the names in it.
    copy.name = Theme::freeName(ThemeListTexts::tr("%1 custom").arg(copy.name), themes);
    themes.append(copy);
    Theme::setCustom(settings, themes);
    settings.set(Settings::Theme, copy.name);
    return copy.name;
}

QString nameForFile(const QString &path)
{
    const QString fileName = QFileInfo(path).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 does not count as the start of an extension, and only the last dot cuts:
    // "night.v2.itermcolors" gives "night.v2".
    QString name = dot > 0 ? fileName.left(dot) : fileName;
    for (QChar &c : name) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return name;
}

QList<ReadFile> readFiles(const QStringList &paths)
{
    QList<ReadFile> read;
    read.reserve(paths.size());
    for (const QString &path : paths) {
        const std::optional<QByteArray> data = readColorFile(path);
        read.append({QFileInfo(path).fileName(),
                     data ? Theme::fromITerm(*data, nameForFile(path)) : std::nullopt});
    }
    return read;
}

ImportResult addRead(Defaults &settings, const QList<ReadFile> &read)
{
    QList<Theme> themes = Theme::custom(settings);
    // Starts with the stored names and takes in each new one, so two files of the same name in one
    // import end up with different theme names.
    ThemeNames names(themes);
    ImportResult result;
    for (const ReadFile &file : read) {
        if (!file.theme) {
            result.failed.append(file.fileName);
            continue;
        }
        Theme theme = *file.theme;
        theme.name = names.take(theme.name);
        result.added.append(theme.name);
        themes.append(std::move(theme));
    }
    // When no file gave a theme, neither the list nor the active theme is written.
    if (result.added.isEmpty())
        return result;
    Theme::setCustom(settings, themes);
    settings.set(Settings::Theme, result.added.constLast());
    return result;
}

ImportResult importFiles(Defaults &settings, const QStringList &paths)
{
    return addRead(settings, readFiles(paths));
}

QString importMessage(const QStringList &failed)
{
    if (failed.isEmpty())
        return {};
    QStringList names;
    for (const QString &name : failed)
        names.append(markdownEscaped(name));
    return ThemeListTexts::tr("Didn't work: %1. Those aren't iTerm color files.")
        .arg(names.join(QStringLiteral(", ")));
}

QString rename(Defaults &settings, HostStore &store, const QString &from, const QString &typed)
{
    qsizetype start = 0;
    qsizetype end = typed.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    // Typing two spaces, "Night" and a tab makes 8 characters: start stops at 2, end at 7, and the
    // 5 between them are kept. A text of blanks alone ends with start equal to end, thus empty.
    while (start < end && blank(typed.at(start)))
        ++start;
    while (end > start && blank(typed.at(end - 1)))
        --end;
    const QString name = typed.mid(start, end - start);
    if (name.isEmpty() || name == from)
        return from;
    QList<Theme> themes = Theme::custom(settings);
    const auto named = [&name](const Theme &theme) { return theme.name == name; };
    // The theme's own name was ruled out above, so a match here is a different theme, built in or
    // stored. The comparison is case-sensitive.
    if (std::any_of(Theme::builtIn().cbegin(), Theme::builtIn().cend(), named) ||
        std::any_of(themes.cbegin(), themes.cend(), named))
        return from;

    // Noted under the old name, before the list is stored with the new one.
    const bool wasOn = settings.get(Settings::Theme) == from;
    for (Theme &theme : themes) {
        if (theme.name == from) {
            theme.name = name;
            Theme::setCustom(settings, themes);
            break;
        }
    }
    if (wasOn)
        settings.set(Settings::Theme, name);
    // Servers refer to a theme by its name, so they have to follow the rename.
    store.renameTheme(from, name);
    return name;
}

void remove(Defaults &settings, const QString &name)
{
    QList<Theme> themes = Theme::custom(settings);
    themes.removeIf([&name](const Theme &theme) { return theme.name == name; });
    Theme::setCustom(settings, themes);
    if (settings.get(Settings::Theme) == name)
        settings.set(Settings::Theme, QStringLiteral("Dracula"));
}

QString color(const Theme &theme, ColorField which)
{
    switch (which.kind) {
    case ColorField::Background:
        return theme.background;
    case ColorField::Foreground:
        return theme.foreground;
    case ColorField::Ansi:
        // value() answers with black for an index outside the list, negative ones included, and
        // leaves the theme as it is; field() fills the list up instead.
        return theme.ansi.value(which.index, QStringLiteral("000000"));
    }
    return {};
}

bool setColor(Defaults &settings, const QString &name, ColorField which, const QColor &color)
{
    QList<Theme> themes = Theme::custom(settings);
    for (Theme &theme : themes) {
        if (theme.name != name)
            continue;
        // The pointer leads into the local list, so writing through it changes what setCustom()
        // stores next.
        QString *text = field(theme, which);
        if (!text)
            return false;
        *text = Colors::hexString(color);
        Theme::setCustom(settings, themes);
        return true;
    }
    return false;
}

} // namespace ThemeList
