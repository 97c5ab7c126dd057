#include "TempSettings.h"
#include "platform/Defaults.h"
#include "platform/SettingDefaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestPrefs : public QObject {
    Q_OBJECT
    // The desktop's configuration of this test: no user-dirs.dirs unless a test writes one.
    QTemporaryDir m_config;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    // Every registered default, in the order the table is built.
    void table_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QVariant>("value");
        int row = 0;
        QTest::newRow("theme") << row++ << QVariant(QStringLiteral("Dracula"));
        QTest::newRow("fontFamily") << row++ << QVariant(QString());
        QTest::newRow("fontSize") << row++ << QVariant(13.0);
        QTest::newRow("serverColor") << row++ << QVariant(QStringLiteral("frame"));
        QTest::newRow("opacity") << row++ << QVariant(1.0);
        QTest::newRow("blur") << row++ << QVariant(true);
        QTest::newRow("lineSpacing") << row++ << QVariant(1.0);
        QTest::newRow("openIn") << row++ << QVariant(QStringLiteral("window"));
        QTest::newRow("keepAlive") << row++ << QVariant(qint64(30));
        QTest::newRow("defaultAgent") << row++ << QVariant(QString());
        QTest::newRow("autoReconnect") << row++ << QVariant(false);
        QTest::newRow("reconnectDelay") << row++ << QVariant(qint64(5));
        QTest::newRow("reconnectAttempts") << row++ << QVariant(qint64(5));
        QTest::newRow("cursorStyle") << row++ << QVariant(QStringLiteral("blinkBlock"));
        QTest::newRow("scrollback") << row++ << QVariant(qint64(10000));
        QTest::newRow("optionAsMeta") << row++ << QVariant(true);
        QTest::newRow("mouseReporting") << row++ << QVariant(true);
        QTest::newRow("links") << row++ << QVariant(QStringLiteral("modifier"));
        QTest::newRow("passwordEnter") << row++ << QVariant(true);
        QTest::newRow("snippetEnter") << row++ << QVariant(false);
        QTest::newRow("askPassword") << row++ << QVariant(true);
        QTest::newRow("confirmQuit") << row++ << QVariant(true);
        QTest::newRow("copyOnSelect") << row++ << QVariant(false);
        QTest::newRow("showStatus") << row++ << QVariant(true);
        QTest::newRow("restoreWindows") << row++ << QVariant(true);
        QTest::newRow("askMultilinePaste") << row++ << QVariant(true);
        QTest::newRow("macShortcuts") << row++ << QVariant(true);
        QTest::newRow("bellStyle") << row++ << QVariant(QStringLiteral("sound"));
        QTest::newRow("notifyBell") << row++ << QVariant(true);
        QTest::newRow("notifyServer") << row++ << QVariant(true);
        QTest::newRow("notifyOnlyAway") << row++ << QVariant(true);
        QTest::newRow("logSessions") << row++ << QVariant(false);
        QTest::newRow("logDirectory") << row++ << QVariant(QStringLiteral("~/Documents/Quillmere"));
        QTest::newRow("filesOpenWith") << row++ << QVariant(QStringLiteral("terminal"));
        QTest::newRow("filesSide") << row++ << QVariant(QStringLiteral("right"));
        QTest::newRow("filesLocal") << row++ << QVariant(QStringLiteral("side"));
        QTest::newRow("filesStart") << row++ << QVariant(QStringLiteral("terminal"));
        QTest::newRow("filesHiddenMac") << row++ << QVariant(false);
        QTest::newRow("filesHiddenServer") << row++ << QVariant(false);
        QTest::newRow("filesFoldersFirstMac") << row++ << QVariant(true);
        QTest::newRow("filesFoldersFirstServer") << row++ << QVariant(true);
        QTest::newRow("filesAskWhere") << row++ << QVariant(false);
        QTest::newRow("filesDownloadFolder") << row++ << QVariant(QStringLiteral("~/Downloads"));
        QTest::newRow("filesReveal") << row++ << QVariant(false);
        QTest::newRow("filesKeepDates") << row++ << QVariant(true);
        QTest::newRow("filesConfirmDelete") << row++ << QVariant(true);
        QTest::newRow("filesDoubleClick") << row++ << QVariant(QStringLiteral("download"));
        QTest::newRow("appearance") << row++ << QVariant(QStringLiteral("mac"));
        QTest::newRow("filesExisting") << row++ << QVariant(QStringLiteral("ask"));
        QTest::newRow("filesSimultaneous") << row++ << QVariant(qint64(2));
        QTest::newRow("filesLogTransfers") << row++ << QVariant(false);
        QTest::newRow("filesFilters") << row++ << QVariant(QString());
        QTest::newRow("filesHideFiltered") << row++ << QVariant(false);
    }
    void table()
    {
        QFETCH(int, row);
        QFETCH(QVariant, value);
        const QString key = QString::fromLatin1(QTest::currentDataTag());
        TempSettings temp;
        Defaults &settings = temp.defaults();
        const Settings::Table table = Settings::defaults(settings);
        QCOMPARE(table.size(), 53);
        QCOMPARE(table.at(row), qMakePair(key, value));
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
        QTest::newRow("a translated name")
            << QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9"
                          "chargements\"\n")
            << QStringLiteral("~/T\u00e9l\u00e9chargements");
        QTest::newRow("outside the home folder")
            << QByteArray("XDG_DOWNLOAD_DIR=\"/srv/downloads\"\n")
            << QStringLiteral("/srv/downloads");
    }
    void downloadFolderIsTheDesktops()
    {
        QFETCH(QByteArray, userDirs);
        QFETCH(QString, folder);
        QFile dirs(m_config.filePath(QStringLiteral("user-dirs.dirs")));
        if (!userDirs.isEmpty()) {
            QVERIFY(dirs.open(QIODevice::WriteOnly));
            dirs.write(userDirs);
            dirs.close();
        }
        TempSettings temp(TempSettings::ProductDefaults);
        const QString shown = temp->string(QStringLiteral("filesDownloadFolder"));
        dirs.remove();
        QCOMPARE(shown, folder);
    }

    // The older "colorFrame" switch decides where the server colour shows until
    // "serverColor" itself is stored.
    void serverColorFollowsColorFrame_data()
    {
        QTest::addColumn<QVariant>("colorFrame");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << QVariant() << QStringLiteral("frame");
        QTest::newRow("false") << QVariant(false) << QStringLiteral("title");
        QTest::newRow("true") << QVariant(true) << QStringLiteral("frame");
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
        Defaults &settings = temp.reopen();
        Settings::registerDefaults(settings);
        QCOMPARE(settings.string(QStringLiteral("serverColor")), expected);
        settings.set(QStringLiteral("serverColor"), QStringLiteral("off"));
        QCOMPARE(settings.string(QStringLiteral("serverColor")), QStringLiteral("off"));
        QCOMPARE(settings.object(QStringLiteral("colorFrame")).isValid(), colorFrame.isValid());
    }
};

QTEST_GUILESS_MAIN(TestPrefs)
#include "tst_prefs.moc"
