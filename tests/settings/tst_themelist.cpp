/*
 * Exercises the operations on a user's own terminal themes: copying, importing color files,
 * renaming, removing and recoloring. A typical test stores a list with Theme::setCustom(), puts a
 * name in Settings::Theme, calls one ThemeList function, and reads both settings back to compare
 * them with the row's expectation. Tests about servers also pass a host list through HostStore,
 * because a server refers to its theme by name. The rows share no state, since each runs on
 * settings created just before it.
 */
#include "TempSettings.h"
#include "kit/AppearanceSettings.h"
#include "kit/InlineMarkdown.h"
#include "model/HostStore.h"
#include "model/Theme.h"
#include "platform/Defaults.h"
#include "settings/ThemeList.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// An .itermcolors file whose every colour is the grey `level` (0 to 255).
QByteArray itermColors(int level)
{
    // Dividing by 255.0 keeps the fraction; an integer division would make every level below 255
    // come out as 0. Level 40 becomes 0.156863.
    const QByteArray component = QByteArray::number(level / 255.0, 'f', 6);
    const QByteArray color = "<dict><key>Red Component</key><real>" + component +
                             "</real><key>Green Component</key><real>" + component +
                             "</real><key>Blue Component</key><real>" + component +
                             "</real><key>Color Space</key><string>sRGB</string></dict>\n";
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    // Sixteen ANSI entries plus background and foreground share the one color dictionary built
    // above, so a file holds 18 equal colors.
    for (int i = 0; i < 16; ++i)
        xml += "<key>Ansi " + QByteArray::number(i) + " Color</key>\n" + color;
    xml += "<key>Background Color</key>\n" + color;
    xml += "<key>Foreground Color</key>\n" + color;
    return xml + "</dict>\n</plist>\n";
}

// Background, foreground and all 16 ANSI colors are the same value, so a single changed field
// stands out in a comparison. The setColor() rows and colorOfAShortList() spell out the default
// 123456, so it has to change together with them.
Theme theme(const QString &name, const QString &color = QStringLiteral("123456"))
{
    return Theme{name, color, color, QStringList(16, color)};
}

// Order and duplicates are kept, so comparing the result also checks where a theme stands in the
// list.
QStringList names(const QList<Theme> &themes)
{
    QStringList list;
    for (const Theme &each : themes)
        list.append(each.name);
    return list;
}

Host host(const QString &themeName)
{
    Host server;
    server.name = QStringLiteral("web");
    server.address = QStringLiteral("example.org");
    server.theme = themeName;
    return server;
}

// Gives one entry per server in the store's order, repeats included, so a test can tell exactly
// which servers followed a rename.
QStringList serverThemes(const HostStore &store)
{
    QStringList list;
    for (const Host &server : store.hosts())
        list.append(server.theme);
    return list;
}

} // namespace

// Qt Test runs the private slots; a slot ending in _data supplies the rows for the slot of the
// same name without that ending. QFETCH finds a column by its name and type, so both must match
// the addColumn() call.
class TestThemeList : public QObject {
    Q_OBJECT
    std::unique_ptr<TempSettings> m_settings;

    // Usable only between init() and cleanup(); outside them the pointer is null.
    Defaults &settings() { return m_settings->defaults(); }

private Q_SLOTS:
    // Called before each test function and before each data row, so themes stored by one row are
    // gone in the next.
    void init() { m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults); }
    void cleanup() { m_settings.reset(); }

    // A copy of the theme that is on, under "<name> custom" or the first free name after it,
    // is added and turned on.
    void addCopy_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("on");
        QTest::addColumn<int>("times");
        QTest::addColumn<QStringList>("after");
        // The first copy is turned on, so the second call copies that copy. That is why the second
        // name is "Dracula custom custom" and not "Dracula custom 2".
        QTest::newRow("Dracula twice") << QStringList() << "Dracula" << 2
                                       << QStringList{"Dracula custom", "Dracula custom custom"};
        QTest::newRow("a taken name gets 2") << QStringList{"Dracula custom"} << "Dracula" << 1
                                             << QStringList{"Dracula custom", "Dracula custom 2"};
        // "Gone" matches neither a built-in nor a stored theme, so both the colors and the start
        // of the new name are expected to come from Dracula.
        QTest::newRow("a name of no theme copies Dracula")
            << QStringList{"Mine"} << "Gone" << 1 << QStringList{"Mine", "Dracula custom"};
        QTest::newRow("a custom theme")
            << QStringList{"Mine"} << "Mine" << 1 << QStringList{"Mine", "Mine custom"};
    }
    void addCopy()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, on);
        QFETCH(int, times);
        QFETCH(QStringList, after);
        QList<Theme> themes;
        // Stored themes get one flat color, so a copy of "Mine" cannot be mistaken for a copy of
        // Dracula in the last comparison.
        for (const QString &name : stored)
            themes.append(theme(name, QStringLiteral("abcdef")));
        Theme::setCustom(settings(), themes);
        settings().set(Settings::Theme, on);
        // Looked up before the first call, because each copy changes which theme is on. One lookup
        // serves two calls as well, since a copy of a copy has the same colors.
        const Theme copied = Theme::named(on, themes);
        // The expected list starts with the stored names, so the name returned by call i stands at
        // stored.size() + i. With one theme stored, the first call is checked against entry 1.
        for (int i = 0; i < times; ++i)
            QCOMPARE(ThemeList::addCopy(settings()), after.at(stored.size() + i));
        const QList<Theme> now = Theme::custom(settings());
        QCOMPARE(names(now), after);
        QCOMPARE(settings().get(Settings::Theme), after.constLast());
        // Only the name may differ from the original; every other part of the theme is compared
        // through this one value.
        Theme expected = copied;
        expected.name = after.constLast();
        QCOMPARE(now.constLast(), expected);
    }

    void nameForFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("extension") << "/x/Nord.itermcolors"
                                   << "Nord";
        QTest::newRow("only the last extension") << "/x/my.dark.itermcolors"
                                                 << "my.dark";
        // Cutting the extension here would leave no name at all, so the whole file name is
        // expected.
        QTest::newRow("only an extension") << "/x/.itermcolors"
                                           << ".itermcolors";
        QTest::newRow("no extension") << "/x/Plain"
                                      << "Plain";
        // Tab, newline and escape each turn into one space, and the one at the end is not trimmed.
        // The period after \x1b also ends the hex escape; a letter from a to f there would be read
        // as part of it.
        QTest::newRow("control characters") << "/x/a\tb\nc\x1b.itermcolors"
                                            << "a b c ";
    }
    void nameForFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(ThemeList::nameForFile(path), name);
    }

    // Files in order: what is added under which name, what is on afterwards, and the message.
    void import_data()
    {
        QTest::addColumn<QStringList>("files"); // "name=kind": good, bad, fifo, big, folder
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("on");
        QTest::addColumn<QString>("message");
        // No custom theme is stored here, so the 2 shows that built-in names count as taken too.
        QTest::newRow("a built-in theme's name")
            << QStringList{"Nord.itermcolors=good"} << QStringList{"Nord 2"} << "Nord 2"
            << "";
        // import() never sets the theme itself, so "Dracula" in this column is the starting value
        // of the fresh settings.
        QTest::newRow("two failures, one message, nothing changes")
            << QStringList{"a.itermcolors=bad", "b.txt=bad"} << QStringList() << "Dracula"
            << "Didn't work: a.itermcolors, b.txt. Those aren't iTerm color files.";
        QTest::newRow("one of three fails: the later good one is on")
            << QStringList{"One.itermcolors=good", "Two.itermcolors=bad", "Three.itermcolors=good"}
            << QStringList{"One", "Three"} << "Three"
            << "Didn't work: Two.itermcolors. Those aren't iTerm color files.";
        // The two files lie in different folders but share a file name, so the second must take
        // into account the name just given to the first.
        QTest::newRow("the same name twice in a batch")
            << QStringList{"a/Same.itermcolors=good", "b/Same.itermcolors=good"}
            << QStringList{"Same", "Same 2"} << "Same 2"
            << "";
        // Nothing ever writes to the FIFO, so a plain blocking open for reading would hang the
        // test instead of failing it.
        QTest::newRow("a FIFO, a folder and a huge file are not read")
            << QStringList{"pipe.itermcolors=fifo", "dir.itermcolors=folder",
                           "huge.itermcolors=big"}
            << QStringList() << "Dracula"
            << "Didn't work: pipe.itermcolors, dir.itermcolors, huge.itermcolors. Those aren't "
               "iTerm color files.";
        // The kind "missing" matches no branch in import(), so nothing is created at its path.
        QTest::newRow("a missing file")
            << QStringList{"gone.itermcolors=missing"} << QStringList() << "Dracula"
            << "Didn't work: gone.itermcolors. Those aren't iTerm color files.";
    }
    void import()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, added);
        QFETCH(QString, on);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QStringList paths;
        QStringList failed;
        for (const QString &file : files) {
            // The text before the first "=" is the path and the rest is the kind:
            // "a/Same.itermcolors=good" gives "a/Same.itermcolors" and "good". A file name in a
            // row therefore cannot contain "=".
            const QString name = file.section(QLatin1Char('='), 0, 0);
            const QString kind = file.section(QLatin1Char('='), 1);
            const QString path = dir.filePath(name);
            // Creates the subfolder for names such as "a/Same.itermcolors"; for a plain name the
            // folder is already there.
            QDir().mkpath(QFileInfo(path).path());
            paths.append(path);
            // Failures are expected by file name without the folder, in the order the files were
            // given.
            if (kind != QLatin1String("good"))
                failed.append(QFileInfo(path).fileName());
            // Whatever is written is flushed when this object goes at the end of the loop body, so
            // the content is complete before importFiles() reads it.
            QFile out(path);
            if (kind == QLatin1String("good") || kind == QLatin1String("bad")) {
                QVERIFY(out.open(QIODevice::WriteOnly));
                // The path is already in the list, so the first file gets level 40, the second 80
                // and the third 120. A row of more than six files would pass 255.
                out.write(kind == QLatin1String("good") ? itermColors(int(paths.size()) * 40)
                                                        : QByteArray("not a plist"));
            } else if (kind == QLatin1String("big")) {
                QVERIFY(out.open(QIODevice::WriteOnly));
                QByteArray data = itermColors(10);
                // The filler is an XML comment ahead of the root element, so the file stays a
                // well-formed color file and its size alone is the reason to refuse it.
                data.insert(data.indexOf("<plist"),
                            "<!--" + QByteArray(ThemeList::MaxImportBytes, 'x') + "-->");
                out.write(data);
            } else if (kind == QLatin1String("fifo")) {
                QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            } else if (kind == QLatin1String("folder")) {
                QVERIFY(QDir().mkpath(path));
            }
        }
        // The raw bytes are kept so that an import adding nothing can be shown to leave the stored
        // value exactly as it was, not merely equal after decoding.
        const QByteArray before = settings().data(Settings::CustomThemes);
        const ThemeList::ImportResult result = ThemeList::importFiles(settings(), paths);
        QCOMPARE(result.added, added);
        QCOMPARE(result.failed, failed);
        QCOMPARE(names(Theme::custom(settings())), added);
        if (added.isEmpty())
            QCOMPARE(settings().data(Settings::CustomThemes), before);
        QCOMPARE(settings().get(Settings::Theme), on);
        QCOMPARE(ThemeList::importMessage(result.failed), message);
    }

    // Many files, and one file many times, beside themes already stored: each gets the name
    // freeName() gives it after the ones before, the list is stored whole with every one, and
    // the last is on.
    void importMany_data()
    {
        // Both rows import 600 paths: 1 file times 600 and 300 files times 2.
        QTest::addColumn<int>("distinct");
        QTest::addColumn<int>("copies");
        QTest::newRow("one file 600 times") << 1 << 600;
        QTest::newRow("300 files, twice each") << 300 << 2;
    }
    void importMany()
    {
        QFETCH(int, distinct);
        QFETCH(int, copies);
        Theme stored = Theme::named(QStringLiteral("Dracula"), {});
        // Takes a name that the numbering of "Theme 0" runs into. In the row with 600 copies, the
        // third one has to skip it.
        stored.name = QStringLiteral("Theme 0 3");
        Theme::setCustom(settings(), {stored});
        QTemporaryDir dir;
        QStringList files;
        for (int file = 0; file < distinct; ++file) {
            const QString path = dir.filePath(QStringLiteral("Theme %1.itermcolors").arg(file));
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // The remainder keeps the grey level between 0 and 199. Files 0 and 200 therefore have
            // equal colors but different names.
            out.write(itermColors(file % 200));
            files.append(path);
        }
        QStringList paths;
        // The whole list is appended once per round, so with 300 files the two uses of one file
        // are 300 places apart rather than side by side.
        for (int copy = 0; copy < copies; ++copy)
            paths += files;

        // Built one theme at a time, as the reference for the batch import. The stored theme comes
        // first, both because its name counts as taken and because imports are appended after it;
        // mid(1) below leaves it out again.
        QList<Theme> expected{stored};
        for (const QString &path : std::as_const(paths)) {
            Theme theme = *Theme::fromITerm(
                [&path] {
                    QFile in(path);
                    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
                }(),
                QString());
            // Has to run before the append, so that the name is checked against the earlier themes
            // only and not against the theme itself.
            theme.name = Theme::freeName(ThemeList::nameForFile(path), expected);
            expected.append(theme);
        }
        const ThemeList::ImportResult result = ThemeList::importFiles(settings(), paths);
        QCOMPARE(result.failed, QStringList());
        QCOMPARE(result.added, names(expected.mid(1)));
        QCOMPARE(Theme::custom(settings()), expected);
        QCOMPARE(settings().get(Settings::Theme), expected.constLast().name);
    }

    // Names in the message stay as they are in the footer: no emphasis, no link.
    void importMessageIsPlainInTheFooter()
    {
        // The names contain underscores, asterisks, a link and backquotes, which inline Markdown
        // would otherwise turn into emphasis, a link and code.
        const QString message = ThemeList::importMessage(
            {QStringLiteral("my_dark_theme.txt"), QStringLiteral("*x*[y](http://e.org)`z`.x")});
        const std::optional<QString> rich = InlineMarkdown::toRichText(message);
        // QVERIFY returns from the test when there is no value, so the lines below can dereference
        // the result.
        QVERIFY(rich);
        QVERIFY2(!rich->contains(QLatin1String("<i>")) && !rich->contains(QLatin1String("<em>")) &&
                     !rich->contains(QLatin1String("<a ")) &&
                     !rich->contains(QLatin1String("<code")),
                 qPrintable(*rich));
        // Absence of tags is not enough: the markup characters must also still be there, with the
        // names joined by a comma and closed by a period.
        QVERIFY2(rich->contains(QLatin1String("my_dark_theme.txt, *x*[y](http://e.org)`z`.x.")),
                 qPrintable(*rich));
    }

    void rename_data()
    {
        // The theme renamed is the first in "stored". "typed" is the raw input, "shown" the name
        // the call returns, which is the old name when the input is refused, and "servers" holds
        // the theme name of each host.
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("on");
        QTest::addColumn<QStringList>("servers");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("storedAfter");
        QTest::addColumn<QString>("onAfter");
        QTest::addColumn<QStringList>("serversAfter");
        const QStringList both{"Mine", "Other"};
        // The input equals "Nord" only once the blanks are removed, so trimming has to come before
        // the check for taken names.
        QTest::newRow("a built-in name with spaces is refused")
            << both << "Mine" << QStringList{"Mine"} << "  Nord \t"
            << "Mine" << both << "Mine" << QStringList{"Mine"};
        QTest::newRow("its own name with spaces stores nothing")
            << both << "Mine" << QStringList{"Mine"} << "Mine   "
            << "Mine" << both << "Mine" << QStringList{"Mine"};
        QTest::newRow("empty is refused") << both << "Mine" << QStringList{"Mine"} << " \t "
                                          << "Mine" << both << "Mine" << QStringList{"Mine"};
        QTest::newRow("another custom theme's name is refused")
            << both << "Mine" << QStringList{"Mine"} << "Other"
            << "Mine" << both << "Mine" << QStringList{"Mine"};
        // Taken names are compared with case, so "nord" is free beside the built-in "Nord". The
        // theme that is on stays, and only the server that used "Mine" follows.
        QTest::newRow("a built-in name in other letters is taken")
            << both << "Other" << QStringList{"Mine", "Other"} << "nord"
            << "nord" << QStringList{"nord", "Other"} << "Other" << QStringList{"nord", "Other"};
        QTest::newRow("the theme that is on moves along")
            << both << "Mine" << QStringList{"Mine", "Dracula", "Mine"} << " Night "
            << "Night" << QStringList{"Night", "Other"} << "Night"
            << QStringList{"Night", "Dracula", "Night"};
        // The server moves to "Solo" even though a second theme named "Twin" is still stored: a
        // server knows just the name, and that stood for the first of the two.
        QTest::newRow("two of one name: the first is renamed")
            << QStringList{"Twin", "Twin"} << "Dracula" << QStringList{"Twin"} << "Solo"
            << "Solo" << QStringList{"Solo", "Twin"} << "Dracula" << QStringList{"Solo"};
    }
    void rename()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, on);
        QFETCH(QStringList, servers);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QStringList, storedAfter);
        QFETCH(QString, onAfter);
        QFETCH(QStringList, serversAfter);
        QList<Theme> themes;
        // Gives each theme its own color: index 0 becomes "000010" and index 1 "000011". Starting
        // at 10 keeps the value at six digits, and the difference shows which of two equally named
        // themes was renamed.
        for (qsizetype i = 0; i < stored.size(); ++i)
            themes.append(theme(stored.at(i), QStringLiteral("0000%1").arg(i + 10)));
        Theme::setCustom(settings(), themes);
        settings().set(Settings::Theme, on);
        HostStore store(settings());
        QList<Host> hosts;
        for (const QString &name : servers)
            hosts.append(host(name));
        store.setHosts(hosts);
        // Read after all the setup, so any difference later comes from the rename alone.
        const QByteArray before = settings().data(Settings::CustomThemes);

        QCOMPARE(ThemeList::rename(settings(), store, stored.constFirst(), typed), shown);
        const QList<Theme> now = Theme::custom(settings());
        QCOMPARE(names(now), storedAfter);
        // A refused or unchanged name must not write the list again, so the bytes are compared and
        // not just the names.
        if (storedAfter == stored)
            QCOMPARE(settings().data(Settings::CustomThemes), before);
        // Only the name changed.
        QCOMPARE(now.constFirst().background, themes.constFirst().background);
        QCOMPARE(settings().get(Settings::Theme), onAfter);
        QCOMPARE(serverThemes(store), serversAfter);
        // A new HostStore reads the hosts from the settings, which shows that the rename was saved
        // and not just held in the first store.
        QCOMPARE(serverThemes(HostStore(settings())), serversAfter);
    }

    void remove_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("on");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("onAfter");
        // Removing the theme that is on writes "Dracula" into the setting itself; the old name
        // does not stay there.
        QTest::newRow("the theme that is on: Dracula")
            << QStringList{"Mine", "Other"} << "Mine" << QStringList{"Other"} << "Dracula";
        QTest::newRow("another theme")
            << QStringList{"Mine", "Other"} << "Other" << QStringList{"Other"} << "Other";
        // Unlike rename() and setColor(), which touch the first theme of a name, removal takes
        // every theme that has it.
        QTest::newRow("two of one name go together")
            << QStringList{"Mine", "Other", "Mine"} << "Nord" << QStringList{"Other"} << "Nord";
    }
    void remove()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, on);
        QFETCH(QStringList, after);
        QFETCH(QString, onAfter);
        QList<Theme> themes;
        for (const QString &name : stored)
            themes.append(theme(name));
        Theme::setCustom(settings(), themes);
        settings().set(Settings::Theme, on);
        HostStore store(settings());
        store.setHosts({host(QStringLiteral("Mine"))});
        ThemeList::remove(settings(), QStringLiteral("Mine"));
        QCOMPARE(names(Theme::custom(settings())), after);
        QCOMPARE(settings().get(Settings::Theme), onAfter);
        // Servers keep the name; it stands for Dracula now.
        QCOMPARE(serverThemes(HostStore(settings())), QStringList{"Mine"});
    }

    void setColor_data()
    {
        using Field = ThemeList::ColorField;
        QTest::addColumn<int>("ansiCount");
        // The kind travels through the table as an int and is cast back to ColorField::Kind in
        // setColor().
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("foreground");
        QTest::addColumn<QStringList>("ansi");
        const QStringList full(16, QStringLiteral("123456"));
        QStringList third = full;
        third[2] = QStringLiteral("ff8000");
        // The color has alpha 80, yet just the six digits of red, green and blue are expected in
        // the theme.
        QTest::newRow("background, alpha dropped")
            << 16 << int(Field::Background) << 0 << QColor(255, 0, 0, 80) << "ff0000"
            << "123456" << full;
        QTest::newRow("text") << 16 << int(Field::Foreground) << 0 << QColor(0, 0, 255) << "123456"
                              << "0000ff" << full;
        QTest::newRow("ANSI 2") << 16 << int(Field::Ansi) << 2 << QColor(255, 128, 0) << "123456"
                                << "123456" << third;
        // Four entries are stored and index 9 is set to white, so the list must grow to 16:
        // entries 0 to 3 keep their color, while 4 to 8 and 10 to 15 become "000000".
        QStringList padded =
            QStringList(4, QStringLiteral("123456")) + QStringList(12, QStringLiteral("000000"));
        padded[9] = QStringLiteral("ffffff");
        QTest::newRow("a short list is filled with black")
            << 4 << int(Field::Ansi) << 9 << QColor(Qt::white) << "123456"
            << "123456" << padded;
    }
    void setColor()
    {
        QFETCH(int, ansiCount);
        QFETCH(int, kind);
        QFETCH(int, index);
        QFETCH(QColor, color);
        QFETCH(QString, background);
        QFETCH(QString, foreground);
        QFETCH(QStringList, ansi);
        Theme mine = theme(QStringLiteral("Mine"));
        // With a count of 16 this keeps the full list; the row with 4 leaves a theme that has
        // entries 0 to 3 only.
        mine.ansi = mine.ansi.mid(0, ansiCount);
        const Theme twin = theme(QStringLiteral("Mine"), QStringLiteral("654321"));
        Theme::setCustom(settings(), {mine, twin});
        const ThemeList::ColorField field{ThemeList::ColorField::Kind(kind), index};
        QVERIFY(ThemeList::setColor(settings(), QStringLiteral("Mine"), field, color));
        const QList<Theme> now = Theme::custom(settings());
        QCOMPARE(now.size(), 2);
        // The parentheses around the braces keep the preprocessor from taking the commas inside
        // for separate macro arguments.
        QCOMPARE(now.at(0), (Theme{QStringLiteral("Mine"), background, foreground, ansi}));
        // Of two themes of one name, only the first.
        QCOMPARE(now.at(1), twin);
        // Reading the field back must agree with hexString(), which holds for the row with alpha
        // 80 only because that leaves the alpha out too.
        QCOMPARE(ThemeList::color(now.at(0), field), Colors::hexString(color));
    }

    // A change for a theme no longer stored under the row's name is dropped.
    void colorOfAGoneThemeIsDropped()
    {
        Theme::setCustom(settings(), {theme(QStringLiteral("Other"))});
        const QByteArray before = settings().data(Settings::CustomThemes);
        // The false result tells the caller that nothing was stored; the comparison below also
        // rules out that a theme named "Mine" was added.
        QVERIFY(!ThemeList::setColor(settings(), QStringLiteral("Mine"),
                                     {ThemeList::ColorField::Background, 0}, Qt::red));
        QCOMPARE(settings().data(Settings::CustomThemes), before);
    }

    // A missing ANSI colour reads black.
    void colorOfAShortList()
    {
        Theme mine = theme(QStringLiteral("Mine"));
        mine.ansi = mine.ansi.mid(0, 3);
        // With three entries, index 2 is the last one present and index 3 the first one past the
        // end.
        QCOMPARE(ThemeList::color(mine, {ThemeList::ColorField::Ansi, 2}), "123456");
        QCOMPARE(ThemeList::color(mine, {ThemeList::ColorField::Ansi, 3}), "000000");
    }

    // A stored list that does not decode is kept in a backup before the first change.
    void anUnreadableListIsKept()
    {
        // Written as plain text straight under the key, because setCustom() would store a list
        // that can be decoded.
        settings().set(Settings::CustomThemes.key, QStringLiteral("[{broken"));
        ThemeList::addCopy(settings());
        QCOMPARE(settings().originalText(QStringLiteral("customThemes-backup")),
                 QStringLiteral("[{broken"));
        // The new list starts from nothing and holds just the copy; the undecodable text lives on
        // in the backup key alone.
        QCOMPARE(names(Theme::custom(settings())), QStringList{"Dracula custom"});
    }
};

// Runs the tests on a QCoreApplication, without a window system, so they cannot create widgets.
// The .moc file is included below because the Q_OBJECT class is defined in a source file rather
// than a header.
QTEST_GUILESS_MAIN(TestThemeList)
#include "tst_themelist.moc"
