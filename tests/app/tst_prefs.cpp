#include "app/Prefs.h"
#include "platform/Defaults.h"

#include <QTemporaryDir>
#include <QTest>

class TestPrefs : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void tableHasEveryDefaultInOrder()
    {
        Defaults settings(m_dir.filePath(QStringLiteral("table.ini")));
        const Prefs::Table table = Prefs::defaults(settings);
        QCOMPARE(table.size(), 53);
        QCOMPARE(table.first().first, QStringLiteral("theme"));
        QCOMPARE(table.last().first, QStringLiteral("filesHideFiltered"));
        QSet<QString> keys;
        for (const auto &entry : table)
            keys << entry.first;
        QCOMPARE(keys.size(), 53);
    }

    void registeredValuesReadBack_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text") << "theme" << QVariant(QStringLiteral("Dracula"));
        QTest::newRow("empty text") << "fontFamily" << QVariant(QString());
        QTest::newRow("number") << "fontSize" << QVariant(13.0);
        QTest::newRow("integer") << "scrollback" << QVariant(qint64(10000));
        QTest::newRow("flag on") << "confirmQuit" << QVariant(true);
        QTest::newRow("flag off") << "copyOnSelect" << QVariant(false);
        QTest::newRow("folder") << "logDirectory"
                                << QVariant(QStringLiteral("~/Documents/Quillmere"));
        QTest::newRow("appearance") << "appearance" << QVariant(QStringLiteral("mac"));
        QTest::newRow("transfers") << "filesSimultaneous" << QVariant(qint64(2));
    }
    void registeredValuesReadBack()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        Defaults settings(m_dir.filePath(QStringLiteral("read.ini")));
        Prefs::registerDefaults(settings);
        QCOMPARE(settings.value(key), value);
        QVERIFY(!settings.contains(key)); // fallbacks are never written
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
        const QString file =
            m_dir.filePath(QStringLiteral("color-%1.ini").arg(QTest::currentDataTag()));
        {
            Defaults writer(file);
            if (colorFrame.isValid())
                writer.set(QStringLiteral("colorFrame"), colorFrame);
        }
        Defaults settings(file);
        Prefs::registerDefaults(settings);
        QCOMPARE(settings.string(QStringLiteral("serverColor")), expected);
        settings.set(QStringLiteral("serverColor"), QStringLiteral("off"));
        QCOMPARE(settings.string(QStringLiteral("serverColor")), QStringLiteral("off"));
        QCOMPARE(settings.object(QStringLiteral("colorFrame")).isValid(), colorFrame.isValid());
    }
};

QTEST_GUILESS_MAIN(TestPrefs)
#include "tst_prefs.moc"
