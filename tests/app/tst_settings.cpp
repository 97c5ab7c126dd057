/*
 * Checks that settings read and written through the typed registry stay compatible with the files
 * earlier versions wrote. Table rows pair a Setting with an expected value or text; access() wraps
 * settings of different types in one pair of functions, so that one test body can serve them all.
 * The bodies work on Defaults objects over files in a temporary directory, and the write tests
 * sync and open the file again to see what was really stored. Further tests cover texts that name
 * no known value, and change listeners.
 */
#include "app/ProductDefaults.h"
#include "app/ServerListSettings.h"
#include "files/FilesSettings.h"
#include "kit/AppSettings.h"
#include "kit/AppearanceSettings.h"
#include "kit/updates/UpdateSchedule.h"
#include "model/OpenWindows.h"
#include "model/ServerSettings.h"
#include "model/Theme.h"
#include "platform/Defaults.h"
#include "platform/Updater.h"
#include "terminal/TerminalSettings.h"
#include "transfers/TransferSettings.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

// Writes settings.
using Write = std::function<void(Defaults &)>;

// Reads one setting through the registry, and writes what it read back through it.
struct Access {
    // Gives the value as plain() turns it into a QVariant, so settings of different types fit one
    // table column.
    std::function<QVariant(const Defaults &)> read;
    Write writeBack;
};

// Brings a value into a form that a table can hold and QCOMPARE can compare: an enumeration
// becomes its int, an UpdateSchedule its raw value, and other types go into the variant as they
// are. Expected enumeration values in the tables therefore have to be ints or pass through here
// too.
template <typename T> QVariant plain(const T &value)
{
    if constexpr (std::is_enum_v<T>)
        return int(value);
    else if constexpr (std::is_same_v<T, UpdateSchedule>)
        return value.rawValue();
    else
        return QVariant::fromValue(value);
}

// Both functions capture the setting by value, because they are stored in the test table and run
// long after the call that made them.
template <typename T> Access access(const Setting<T> &setting)
{
    return {[setting](const Defaults &settings) { return plain(settings.get(setting)); },
            [setting](Defaults &settings) { settings.set(setting, settings.get(setting)); }};
}

// A settings file as the versions before the registry wrote it, with every key they store
// and none at its default.
QString writtenBefore()
{
    // QUILLMERE_TEST_DATA has to be a string literal, since it is joined with the path at compile
    // time.
    return QStringLiteral(QUILLMERE_TEST_DATA "/settings/Quillmere.ini");
}

} // namespace

// Lets QTest keep these types in table columns and QFETCH take them out. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Access)
Q_DECLARE_METATYPE(Write)

class TestSettings : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // A copy of the earlier file, read as the application reads it: with its defaults.
    std::unique_ptr<Defaults> earlierFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("Quillmere.ini"));
        // QFile::copy() does not overwrite, so the copy left by the previous row has to go first.
        // That also undoes what the previous row wrote.
        QFile::remove(path);
        if (!QFile::copy(writtenBefore(), path))
            return nullptr;
        // The copy takes over the permissions of its source, which may be read-only; the write
        // tests need to write to it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        auto settings = std::make_unique<Defaults>(path);
        // Returns with defaults in place, so a key that is missing from the file reads as its
        // default instead of failing here. A failed copy gives nullptr, which the tests check for.
        Settings::registerDefaults(*settings);
        return settings;
    }

private Q_SLOTS:
    void everyStoredKey_data()
    {
        using namespace Settings;
        QTest::addColumn<QString>("key");
        QTest::addColumn<Access>("access");
        QTest::addColumn<QVariant>("value");
        // The key serves as the row's name as well, so a failure names the setting at once. It
        // also means that a setting can have just one row here.
        const auto row = [](const auto &setting, const QVariant &value) {
            QTest::newRow(QString(setting.key).toUtf8().constData())
                << QString(setting.key) << access(setting) << value;
        };
        // JSON settings are compared as bytes, not parsed: another key order or an added space
        // would count as a difference.
        const auto json = [](const char *text) { return QVariant(QByteArray(text)); };
        // These values have to match the stored file. Since it holds no key at its default, a
        // setting that looks under a wrong key falls back to the default and its row fails.
        row(Settings::Theme, QStringLiteral("Solarized Dark"));
        row(FontFamily, QStringLiteral("DejaVu Sans Mono"));
        row(FontSize, 15.5);
        row(ServerColor, int(ServerColorPlace::Off));
        row(Opacity, 0.85);
        row(Blur, false);
        row(LineSpacing, 1.2);
        row(OpenIn, int(OpenPlace::Tab));
        row(KeepAlive, qint64(45));
        row(DefaultAgent, QStringLiteral("1password"));
        row(AutoReconnect, true);
        row(ReconnectDelay, qint64(12));
        row(ReconnectAttempts, qint64(9));
        row(CursorStyle, int(CursorChoice::SteadyUnderline));
        row(Scrollback, qint64(50000));
        row(OptionAsMeta, false);
        row(MouseReporting, false);
        row(Links, int(LinkClick::Hover));
        row(PasswordEnter, false);
        row(SnippetEnter, true);
        row(AskPassword, false);
        row(ConfirmQuit, false);
        row(CopyOnSelect, true);
        row(ShowStatus, false);
        row(RestoreWindows, false);
        row(AskMultilinePaste, false);
        row(MacShortcuts, false);
        row(BellStyle, int(BellChoice::Both));
        row(NotifyBell, false);
        row(NotifyServer, false);
        row(NotifyOnlyAway, false);
        row(LogSessions, true);
        row(LogDirectory, QStringLiteral("~/Logs/ssh"));
        row(FilesOpenWith, int(WindowShows::Both));
        row(FilesSide, int(FilesPlace::Left));
        row(FilesLocal, int(LocalFiles::Above));
        row(FilesStart, int(FilesStartIn::Home));
        row(FilesHiddenLocal, true);
        row(FilesHiddenServer, true);
        row(FilesFoldersFirstLocal, false);
        row(FilesFoldersFirstServer, false);
        row(FilesAskWhere, true);
        row(FilesDownloadFolder, QStringLiteral("~/Incoming"));
        row(FilesReveal, true);
        row(FilesKeepDates, false);
        row(FilesConfirmDelete, false);
        row(FilesDoubleClick, int(DoubleClick::Edit));
        row(Appearance, int(Scheme::Dark));
        row(FilesExisting, int(WhenExisting::Newer));
        row(FilesSimultaneous, qint64(4));
        row(FilesLogTransfers, true);
        row(FilesFilters, QStringLiteral("*.o, .DS_Store"));
        row(FilesHideFiltered, true);
        row(ColorFrame, false);
        row(Hosts, json("[{\"id\":\"0C5E7F3A-2B1D-4E8F-9A6B-1C2D3E4F5A6B\",\"name\":\"web\","
                        "\"host\":\"example.org\"}]"));
        row(Passwords,
            json("[{\"id\":\"A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF\",\"label\":\"deploy\"}]"));
        row(Snippets, json("[{\"id\":\"F0E1D2C3-B4A5-4968-8776-655443322110\",\"name\":\"uptime\","
                           "\"text\":\"uptime\"}]"));
        row(Favorites,
            json("[{\"host\":\"0C5E7F3A-2B1D-4E8F-9A6B-1C2D3E4F5A6B\",\"path\":\"/var/log\"}]"));
        row(Settings::OpenWindows,
            json("[{\"id\":\"5D1A9C2E-7F3B-4A6D-8E2C-9B1F0A3D4C5E\",\"view\":\"files\"}]"));
        row(FilesQueue,
            json("[{\"host\":\"0C5E7F3A-2B1D-4E8F-9A6B-1C2D3E4F5A6B\",\"upload\":true,"
                 "\"local\":\"/home/me/a.txt\",\"remote\":\"/srv\",\"started\":false}]"));
        row(FilesSpeedLimit, qint64(2048));
        row(FilesColumnsLocal, json("{\"order\":[\"name\",\"size\"],\"hidden\":[]}"));
        row(FilesColumnsServer, json("{\"order\":[\"size\",\"name\"],\"hidden\":[]}"));
        row(HostsFrame, json("[120,80,900,640]"));
        row(CustomThemes, json("[{\"name\":\"Mine\",\"background\":\"#101010\","
                               "\"foreground\":\"#e0e0e0\"}]"));
        // Settings::SettingsPane is the setting and ::SettingsPane the enumeration of its values.
        // With the using directive above, the bare name would be ambiguous.
        row(Settings::SettingsPane, int(::SettingsPane::Snippets));
        row(FilesShare, 0.42);
        row(FilesServersShare, 0.6);
        row(FilesLocalShare, 0.35);
        // One text with two group names; the line break inside it has to survive being stored and
        // read.
        row(CollapsedGroups, QStringLiteral("Work\nHome lab"));
        row(FilesCompare, true);
        row(UpdaterAutomaticChecks, true);
        row(UpdaterCheckInterval, qint64(604800));
        // Compared as text, so another spelling of the same moment would fail.
        row(UpdaterLastCheck, QStringLiteral("2026-11-30T08:15:00Z"));
        row(Schedule, QStringLiteral("weekly"));
        row(Languages, json("[\"nl\"]"));
        row(IntroSeen, true);
        row(MoveToApplicationsDeclined, true);
    }
    // A file written before the registry reads the same through it.
    void everyStoredKey()
    {
        // The key column goes unused here; it is in the table for writesTheSameText(), which
        // shares these rows.
        QFETCH(Access, access);
        QFETCH(QVariant, value);
        const auto settings = earlierFile();
        QVERIFY(settings);
        QCOMPARE(access.read(*settings), value);
    }

    // Writing a value read through the registry stores the text the file held.
    void writesTheSameText_data() { everyStoredKey_data(); }
    void writesTheSameText()
    {
        QFETCH(QString, key);
        QFETCH(Access, access);
        auto settings = earlierFile();
        QVERIFY(settings);
        // Taken before anything is written. It is the stored text, not the converted value, so a
        // change in number format or spelling shows even if it would read back the same.
        const QString before = settings->originalText(key);
        access.writeBack(*settings);
        settings->sync();
        // The new object reads the file, so the check does not rest on what the old one had in
        // memory. No defaults are registered on it: what contains() finds was stored. The path is
        // fetched before the assignment destroys the old object.
        settings = std::make_unique<Defaults>(settings->filePath());
        QVERIFY(settings->contains(key));
        QCOMPARE(settings->originalText(key), before);
    }

    // Every value of every enumerated setting is stored as the text earlier versions wrote,
    // and that text reads as the value again.
    void everyEnumeratedValue_data()
    {
        using namespace Settings;
        QTest::addColumn<QString>("key");
        QTest::addColumn<Write>("write");
        QTest::addColumn<Access>("access");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value");
        const auto row = [](const auto &setting, auto value, const char *text) {
            // Key and text together name the row, because a text alone is not unique: "off"
            // belongs to ServerColor, Links and FilesLocal.
            QTest::addRow("%s %s", setting.key.data(), text)
                << QString(setting.key)
                << Write([setting, value](Defaults &settings) { settings.set(setting, value); })
                << access(setting) << QString::fromLatin1(text) << plain(value);
        };
        row(ServerColor, ServerColorPlace::Frame, "frame");
        row(ServerColor, ServerColorPlace::Title, "title");
        row(ServerColor, ServerColorPlace::Off, "off");
        row(OpenIn, OpenPlace::Window, "window");
        row(OpenIn, OpenPlace::Tab, "tab");
        row(CursorStyle, CursorChoice::BlinkBlock, "blinkBlock");
        row(CursorStyle, CursorChoice::SteadyBlock, "steadyBlock");
        row(CursorStyle, CursorChoice::BlinkBar, "blinkBar");
        row(CursorStyle, CursorChoice::SteadyBar, "steadyBar");
        row(CursorStyle, CursorChoice::BlinkUnderline, "blinkUnderline");
        row(CursorStyle, CursorChoice::SteadyUnderline, "steadyUnderline");
        row(Links, LinkClick::Modifier, "modifier");
        row(Links, LinkClick::Hover, "hover");
        row(Links, LinkClick::Off, "off");
        row(BellStyle, BellChoice::Sound, "sound");
        row(BellStyle, BellChoice::Visual, "visual");
        row(BellStyle, BellChoice::Both, "both");
        row(BellStyle, BellChoice::None, "none");
        row(FilesOpenWith, WindowShows::Terminal, "terminal");
        row(FilesOpenWith, WindowShows::Both, "both");
        row(FilesOpenWith, WindowShows::Files, "files");
        row(FilesSide, FilesPlace::Right, "right");
        row(FilesSide, FilesPlace::Left, "left");
        row(FilesLocal, LocalFiles::Side, "side");
        row(FilesLocal, LocalFiles::Above, "above");
        row(FilesLocal, LocalFiles::Off, "off");
        row(FilesStart, FilesStartIn::Terminal, "terminal");
        row(FilesStart, FilesStartIn::Home, "home");
        row(FilesDoubleClick, DoubleClick::Download, "download");
        row(FilesDoubleClick, DoubleClick::Edit, "edit");
        row(FilesDoubleClick, DoubleClick::App, "app");
        // The stored text is "mac", not "system". It has to stay so, or files that hold it would
        // no longer name a value.
        row(Appearance, Scheme::System, "mac");
        row(Appearance, Scheme::Light, "light");
        row(Appearance, Scheme::Dark, "dark");
        row(FilesExisting, WhenExisting::Ask, "ask");
        row(FilesExisting, WhenExisting::Replace, "replace");
        row(FilesExisting, WhenExisting::Newer, "newer");
        row(FilesExisting, WhenExisting::Size, "size");
        row(FilesExisting, WhenExisting::Skip, "skip");
        row(Settings::SettingsPane, ::SettingsPane::General, "general");
        row(Settings::SettingsPane, ::SettingsPane::Appearance, "appearance");
        row(Settings::SettingsPane, ::SettingsPane::Passwords, "passwords");
        row(Settings::SettingsPane, ::SettingsPane::Snippets, "snippets");
        row(Settings::SettingsPane, ::SettingsPane::Files, "files");
    }
    // Goes the whole way for one value: typed write, file, stored text, typed read. A value that
    // equals the default has to be written too, as with "right" for FilesSide; leaving it out
    // would give an empty text here.
    void everyEnumeratedValue()
    {
        QFETCH(QString, key);
        QFETCH(Write, write);
        QFETCH(Access, access);
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        const QString path = m_dir.filePath(QStringLiteral("values.ini"));
        // The rows share one file name, so without this a value from an earlier row could still be
        // in the file.
        QFile::remove(path);
        auto settings = std::make_unique<Defaults>(path);
        write(*settings);
        settings->sync();
        settings = std::make_unique<Defaults>(path);
        QCOMPARE(settings->originalText(key), text);
        QCOMPARE(access.read(*settings), value);
    }

    // A text that names none of an enumerated setting's values reads as the readers before the
    // registry took it (the default, unless they took it as another value), and is left in the
    // file.
    void unknownText_data()
    {
        using namespace Settings;
        QTest::addColumn<QString>("colorFrame"); // empty: not stored
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Access>("access");
        QTest::addColumn<QVariant>("value");
        // Takes a name of its own instead of the key, because ServerColor has three rows. The name
        // also becomes the file name in unknownText(), so it has to be unique and usable as one.
        const auto row = [](const char *name, const QString &colorFrame, const auto &setting,
                            const QString &text, const auto &value) {
            QTest::newRow(name) << colorFrame << QString(setting.key) << text << access(setting)
                                << plain(value);
        };
        // Only "frame" drew the frame and only "off" left the title bar as it is.
        row("serverColor", QString(), ServerColor, QStringLiteral("border"),
            ServerColorPlace::Title);
        // This row and the next store ColorFrame as well: whether it is off or on, the unknown
        // text still gives Title.
        row("serverColor, frame switched off", QStringLiteral("false"), ServerColor,
            QStringLiteral("border"), ServerColorPlace::Title);
        row("serverColor, frame switched on", QStringLiteral("true"), ServerColor,
            QStringLiteral("border"), ServerColorPlace::Title);
        // Only "terminal" started in the terminal's folder.
        row("filesStart", QString(), FilesStart, QStringLiteral("desktop"), FilesStartIn::Home);
        // Only "download" downloaded.
        row("filesDoubleClick", QString(), FilesDoubleClick, QStringLiteral("preview"),
            DoubleClick::Edit);
        row("filesSide", QString(), FilesSide, QStringLiteral("middle"), FilesPlace::Right);
        row("appearance", QString(), Appearance, QStringLiteral("auto"), Scheme::System);
        row("openIn", QString(), OpenIn, QStringLiteral("pane"), OpenPlace::Window);
        row("cursorStyle", QString(), CursorStyle, QStringLiteral("blinkBox"),
            CursorChoice::BlinkBlock);
        row("filesOpenWith", QString(), FilesOpenWith, QStringLiteral("sideways"),
            WindowShows::Terminal);
    }
    void unknownText()
    {
        QFETCH(QString, colorFrame);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(Access, access);
        QFETCH(QVariant, value);
        // Each row has a file of its own, named after its tag, so nothing has to be removed first.
        Defaults settings(m_dir.filePath(QString::fromUtf8(QTest::currentDataTag()) + ".ini"));
        // Stored before registerDefaults(), so the defaults are registered with this value already
        // present, in the same order as in earlierFile().
        if (!colorFrame.isEmpty())
            settings.set(Settings::ColorFrame.key, colorFrame);
        Settings::registerDefaults(settings);
        // Written by key as plain text; the typed set() takes only values of the enumeration and
        // could not store such a text.
        settings.set(key, text);
        QCOMPARE(access.read(settings), value);
        // Reading must not replace the text by the value it was taken for, so what the user's file
        // held is still there afterwards.
        QCOMPARE(settings.string(key), text);
    }

    // A listener hears of its own settings only, with the value they now have.
    void onChangeHearsItsSettings()
    {
        Defaults settings(m_dir.filePath(QStringLiteral("changes.ini")));
        QObject context;
        QList<int> sides;
        int colors = 0;
        // The listener for one setting gets the new value as its argument; the one for a list
        // below gets none and has to read what it needs.
        settings.onChange(Settings::FilesSide, &context,
                          [&](Settings::FilesPlace side) { sides.append(int(side)); });
        settings.onChange({Settings::Theme, Settings::ServerColor}, &context, [&] { ++colors; });
        settings.set(Settings::FilesSide, Settings::FilesPlace::Left);
        settings.set(Settings::Theme, QStringLiteral("Nord"));
        // In neither listener's settings, so both sides and colors have to stay as they are.
        settings.set(Settings::FilesSimultaneous, 3);
        // ServerColor was not set in this file before, yet removing it is reported: Theme makes
        // colors 1, this makes it 2.
        settings.remove(Settings::ServerColor);
        // After the removal the listener is given the default, Right, although registerDefaults()
        // was not called: the setting brings its own default.
        settings.remove(Settings::FilesSide);
        QCOMPARE(sides, (QList{int(Settings::FilesPlace::Left), int(Settings::FilesPlace::Right)}));
        QCOMPARE(colors, 2);
    }

    // Runs before every row. If the temporary directory could not be made, the test stops here
    // instead of failing later on a file it cannot open.
    void init() { QVERIFY(m_dir.isValid()); }
};

// Needs no window system; a QCoreApplication is enough for settings and their signals.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
