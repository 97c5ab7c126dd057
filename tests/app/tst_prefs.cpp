/*
 * Checks the settings' default values, both as rows of the table and as read back through a
 * Defaults object. The test process gets its own XDG_CONFIG_HOME first, since the default download
 * folder follows the desktop's user-dirs.dirs there. Each test function then works on a
 * TempSettings of its own. Two defaults depend on surroundings and have their own tests:
 * "filesDownloadFolder" on that desktop file, and "serverColor" on a stored "colorFrame".
 */
#include "TempSettings.h"
#include "app/ProductDefaults.h"
#include "platform/Defaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The one m_config directory lasts for the whole run, so a test that writes a user-dirs.dirs has
// to remove it again or later tests see its download folder.
class TestPrefs : public QObject {
    Q_OBJECT
    // The desktop's configuration of this test: no user-dirs.dirs unless a test writes one.
    QTemporaryDir m_config;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // Qt Test runs initTestCase() before the data functions and tests, so the variable is in
        // place before a default is looked up. Without it, the download folder set on the
        // developer's own desktop could decide the result. The environment takes bytes, hence
        // encodeName().
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    // Every registered default: each subsystem gives the rows of its own settings, and the
    // table holds each key once.
    void table_data()
    {
        // There is no column for the key: the row's name is the key, and table() reads it back
        // with currentDataTag().
        QTest::addColumn<QVariant>("value");
        QTest::newRow("theme") << QVariant(QStringLiteral("Dracula"));
        QTest::newRow("fontFamily") << QVariant(QString());
        QTest::newRow("fontSize") << QVariant(13.0);
        QTest::newRow("serverColor") << QVariant(QStringLiteral("frame"));
        QTest::newRow("opacity") << QVariant(1.0);
        QTest::newRow("blur") << QVariant(true);
        QTest::newRow("lineSpacing") << QVariant(1.0);
        QTest::newRow("openIn") << QVariant(QStringLiteral("window"));
        QTest::newRow("keepAlive") << QVariant(qint64(30));
        QTest::newRow("defaultAgent") << QVariant(QString());
        QTest::newRow("autoReconnect") << QVariant(false);
        QTest::newRow("reconnectDelay") << QVariant(qint64(5));
        QTest::newRow("reconnectAttempts") << QVariant(qint64(5));
        QTest::newRow("cursorStyle") << QVariant(QStringLiteral("blinkBlock"));
        QTest::newRow("scrollback") << QVariant(qint64(10000));
        QTest::newRow("optionAsMeta") << QVariant(true);
        QTest::newRow("mouseReporting") << QVariant(true);
        QTest::newRow("links") << QVariant(QStringLiteral("modifier"));
        QTest::newRow("passwordEnter") << QVariant(true);
        QTest::newRow("snippetEnter") << QVariant(false);
        QTest::newRow("askPassword") << QVariant(true);
        QTest::newRow("confirmQuit") << QVariant(true);
        QTest::newRow("copyOnSelect") << QVariant(false);
        QTest::newRow("showStatus") << QVariant(true);
        QTest::newRow("restoreWindows") << QVariant(true);
        QTest::newRow("askMultilinePaste") << QVariant(true);
        QTest::newRow("macShortcuts") << QVariant(true);
        QTest::newRow("bellStyle") << QVariant(QStringLiteral("sound"));
        QTest::newRow("notifyBell") << QVariant(true);
        QTest::newRow("notifyServer") << QVariant(true);
        QTest::newRow("notifyOnlyAway") << QVariant(true);
        QTest::newRow("logSessions") << QVariant(false);
        QTest::newRow("logDirectory") << QVariant(QStringLiteral("~/Documents/Quillmere"));
        QTest::newRow("filesOpenWith") << QVariant(QStringLiteral("terminal"));
        QTest::newRow("filesSide") << QVariant(QStringLiteral("right"));
        QTest::newRow("filesLocal") << QVariant(QStringLiteral("side"));
        QTest::newRow("filesStart") << QVariant(QStringLiteral("terminal"));
        QTest::newRow("filesHiddenMac") << QVariant(false);
        QTest::newRow("filesHiddenServer") << QVariant(false);
        QTest::newRow("filesFoldersFirstMac") << QVariant(true);
        QTest::newRow("filesFoldersFirstServer") << QVariant(true);
        QTest::newRow("filesAskWhere") << QVariant(false);
        // Holds only while m_config has no user-dirs.dirs naming another folder.
        QTest::newRow("filesDownloadFolder") << QVariant(QStringLiteral("~/Downloads"));
        QTest::newRow("filesReveal") << QVariant(false);
        QTest::newRow("filesKeepDates") << QVariant(true);
        QTest::newRow("filesConfirmDelete") << QVariant(true);
        QTest::newRow("filesDoubleClick") << QVariant(QStringLiteral("download"));
        QTest::newRow("appearance") << QVariant(QStringLiteral("mac"));
        QTest::newRow("filesExisting") << QVariant(QStringLiteral("ask"));
        QTest::newRow("filesSimultaneous") << QVariant(qint64(2));
        QTest::newRow("filesLogTransfers") << QVariant(false);
        QTest::newRow("filesFilters") << QVariant(QString());
        QTest::newRow("filesHideFiltered") << QVariant(false);
    }
    void table()
    {
        QFETCH(QVariant, value);
        const QString key = QString::fromLatin1(QTest::currentDataTag());
        TempSettings temp;
        Defaults &settings = temp.defaults();
        const Settings::Table table = Settings::defaults(settings);
        // The number of rows in table_data(). Each row looks up just its own key, so a default
        // without a row would go unnoticed but for this count; adding a default means adding a row
        // and raising the number.
        QCOMPARE(table.size(), 53);
        // Collects every entry with this key instead of stopping at the first: a missing key gives
        // an empty list and a repeated one gives two entries, and both differ from the one-element
        // list expected.
        QList<QVariant> registered;
        for (const auto &[each, eachValue] : table) {
            if (each == key)
                registered.append(eachValue);
        }
        QCOMPARE(registered, QList{value});
        Settings::registerDefaults(settings);
        QCOMPARE(settings.value(key), value);
        QVERIFY(!settings.contains(key)); // fallbacks are never written
    }

    // Downloads go to the folder the desktop names for them, written with "~" as the settings
    // show it; "~/Downloads" when the desktop names none.
    void downloadFolderIsTheDesktops_data()
    {
        QTest::addColumn<QByteArray>("userDirs");
        QTest::addColumn<QString>("folder");
        QTest::newRow("none named") << QByteArray() << QStringLiteral("~/Downloads");
        // The bytes c3 a9 are "é" in UTF-8. The literal is split before "chargements" because "c"
        // is a hexadecimal digit and would otherwise be read as part of the \xa9 escape.
        QTest::newRow("a translated name")
            << QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9"
                          "chargements\"\n")
            << QStringLiteral("~/T\u00e9l\u00e9chargements");
        // A folder not under the home folder keeps its full path, with no "~".
        QTest::newRow("outside the home folder")
            << QByteArray("XDG_DOWNLOAD_DIR=\"/srv/downloads\"\n")
            << QStringLiteral("/srv/downloads");
    }
    void downloadFolderIsTheDesktops()
    {
        QFETCH(QByteArray, userDirs);
        QFETCH(QString, folder);
        QFile dirs(m_config.filePath(QStringLiteral("user-dirs.dirs")));
        // With empty bytes no file is created, which is the case of a desktop that names no
        // folder.
        if (!userDirs.isEmpty()) {
            QVERIFY(dirs.open(QIODevice::WriteOnly));
            dirs.write(userDirs);
            // Closing flushes the bytes to disk, so they are there when the defaults are worked
            // out below.
            dirs.close();
        }
        TempSettings temp(TempSettings::ProductDefaults);
        const QString shown = temp->string(QStringLiteral("filesDownloadFolder"));
        // Removed after the value is read but before the comparison, as a failing QCOMPARE returns
        // at once and would leave the file to later rows. Where none was written, remove() just
        // returns false, which is ignored.
        dirs.remove();
        QCOMPARE(shown, folder);
    }

    // The older "colorFrame" switch decides where the server colour shows until
    // "serverColor" itself is stored.
    void serverColorFollowsColorFrame_data()
    {
        QTest::addColumn<QVariant>("colorFrame");
        QTest::addColumn<QString>("expected");
        // An invalid QVariant means the key is not stored at all, as opposed to stored as false.
        QTest::newRow("absent") << QVariant() << QStringLiteral("frame");
        QTest::newRow("false") << QVariant(false) << QStringLiteral("title");
        QTest::newRow("true") << QVariant(true) << QStringLiteral("frame");
        // Text that is no flag counts like an absent key, so of these rows only a real false gives
        // "title".
        QTest::newRow("not a flag")
            << QVariant(QStringLiteral("sometimes")) << QStringLiteral("frame");
    }
    void serverColorFollowsColorFrame()
    {
        QFETCH(QVariant, colorFrame);
        QFETCH(QString, expected);
        TempSettings temp;
        if (colorFrame.isValid())
            temp->set(QStringLiteral("colorFrame"), colorFrame);
        // "colorFrame" is stored before the defaults are registered, because the fallback for
        // "serverColor" is expected to reflect it.
        Defaults &settings = temp.reopen();
        Settings::registerDefaults(settings);
        QCOMPARE(settings.string(QStringLiteral("serverColor")), expected);
        // A stored value wins over the fallback: in the "false" row the answer goes from "title"
        // to "off".
        settings.set(QStringLiteral("serverColor"), QStringLiteral("off"));
        QCOMPARE(settings.string(QStringLiteral("serverColor")), QStringLiteral("off"));
        // Neither registering the defaults nor storing "serverColor" may add or remove the older
        // key: it is present at the end exactly when the row stored it.
        QCOMPARE(settings.object(QStringLiteral("colorFrame")).isValid(), colorFrame.isValid());
    }
};

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestPrefs)
#include "tst_prefs.moc"
