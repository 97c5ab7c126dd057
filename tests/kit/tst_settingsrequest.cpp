/*
 * Checks how settings panes turn into stored text and back, and how a request to open the settings
 * reaches whoever listens. The request is one shared object, so the tests that use it undo what
 * they did: one drops its connection, the other sets the answered state back to false. Without
 * that, one test's state would reach the next.
 */
#include "TempSettings.h"
#include "kit/AppSettings.h"
#include "kit/SettingsRequest.h"
#include "platform/Defaults.h"

#include <QSignalSpy>
#include <QTest>

// Lets the pane type travel through a QVariant, which the test data columns are made of.
Q_DECLARE_METATYPE(SettingsPane)

class TestSettingsRequest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storedText_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<SettingsPane>("pane");
        QTest::addColumn<QString>("text");
        QTest::newRow("general") << 0 << SettingsPane::General << QStringLiteral("general");
        QTest::newRow("appearance")
            << 1 << SettingsPane::Appearance << QStringLiteral("appearance");
        QTest::newRow("passwords") << 2 << SettingsPane::Passwords << QStringLiteral("passwords");
        QTest::newRow("snippets") << 3 << SettingsPane::Snippets << QStringLiteral("snippets");
        QTest::newRow("files") << 4 << SettingsPane::Files << QStringLiteral("files");
    }
    void storedText()
    {
        QFETCH(int, position);
        QFETCH(SettingsPane, pane);
        QFETCH(QString, text);
        // The count is fixed, so a new pane fails here until it gets a row above.
        QCOMPARE(settingsPanes().size(), 5);
        QVERIFY(settingsPanes().at(position) == pane);
        QCOMPARE(toString(pane), text);
        QVERIFY(settingsPaneFrom(text) == pane);
    }

    void unknownTextGivesTheFirstPane_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        // The match is exact: a capital letter or a leading space is enough to fall back to
        // general, just like an unknown word.
        QTest::newRow("capitalised") << QStringLiteral("Snippets");
        QTest::newRow("padded") << QStringLiteral(" files");
        QTest::newRow("unknown") << QStringLiteral("advanced");
    }
    void unknownTextGivesTheFirstPane()
    {
        QFETCH(QString, text);
        QCOMPARE(toString(settingsPaneFrom(text)), QStringLiteral("general"));
    }

    // Whoever answers finds the pane already written when it is asked to open.
    void openWritesThePaneFirst()
    {
        TempSettings settings;
        // A value neither request asks for. If the pane were written after the signal, the list
        // below would read general, snippets.
        settings->set(Settings::SettingsPane, QStringLiteral("general"));
        SettingsRequest &request = SettingsRequest::instance();
        QStringList seen;
        // Receiver and sender live in the same thread, so the lambda runs inside open() and reads
        // the setting at that very moment.
        const auto connection = connect(&request, &SettingsRequest::openRequested, this,
                                        [&] { seen << settings->string(Settings::SettingsPane); });
        request.open(settings.defaults(), SettingsPane::Snippets);
        request.open(settings.defaults(), SettingsPane::Passwords);
        disconnect(connection);
        QCOMPARE(seen, (QStringList{"snippets", "passwords"}));
        QCOMPARE(settings.reopen().string(Settings::SettingsPane), QStringLiteral("passwords"));
    }

    void answeredOnceSomethingAnswers()
    {
        SettingsRequest &request = SettingsRequest::instance();
        QVERIFY(!request.answered());
        QSignalSpy changes(&request, &SettingsRequest::answeredChanged);
        request.setAnswered(true);
        // Setting the same value again must stay silent: three calls in this test, two signals.
        request.setAnswered(true);
        QVERIFY(request.answered());
        request.setAnswered(false);
        QVERIFY(!request.answered());
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0).at(0).toBool(), true);
        QCOMPARE(changes.at(1).at(0).toBool(), false);
    }
};

QTEST_GUILESS_MAIN(TestSettingsRequest)
#include "tst_settingsrequest.moc"
