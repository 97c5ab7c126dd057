/*
 * Checks the colours a server and the settings give a terminal window, one table row at a time. A
 * row pairs the setting, theme, colour name and application scheme with the expected results. The
 * theme's darkness and the window's scheme are compared first, and that scheme then picks the
 * background and accent for the band check.
 */
#include "TempSettings.h"
#include "kit/AppearanceSettings.h"
#include "model/Host.h"
#include "platform/Defaults.h"
#include "window/WindowColors.h"

#include <QTest>

// The terminal window's colours from its server and the settings, without a window.
class TestWindowColors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void colors_data()
    {
        QTest::addColumn<QString>("serverColor");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("color");
        QTest::addColumn<bool>("appDark");
        QTest::addColumn<bool>("themeDark");
        QTest::addColumn<bool>("schemeDark");
        QTest::addColumn<bool>("tinted");
        // Dracula is dark, yet with the setting off the scheme follows appDark, so themeDark is
        // true while schemeDark is false.
        QTest::newRow("off: the application's light scheme")
            << "off"
            << "Dracula"
            << "red" << false << true << false << false;
        QTest::newRow("off: the application's dark scheme")
            << "off"
            << "Papier"
            << "red" << true << false << true << false;
        QTest::newRow("frame: the theme's") << "frame"
                                            << "Dracula"
                                            << "red" << false << true << true << true;
        QTest::newRow("title: the theme's") << "title"
                                            << "Dracula"
                                            << "blue" << false << true << true << true;
        QTest::newRow("a light theme") << "frame"
                                       << "Papier"
                                       << "red" << true << false << false << true;
        // With an empty theme, the dark result rests on the product defaults, as the test sets
        // nothing but ServerColor.
        QTest::newRow("no theme: the setting's") << "frame"
                                                 << ""
                                                 << "red" << false << true << true << true;
        QTest::newRow("no colour: plain band") << "frame"
                                               << "Dracula"
                                               << "" << false << true << true << false;
        // A name that is no known colour must act like an empty one and leave the background
        // unchanged.
        QTest::newRow("unknown colour: plain band") << "frame"
                                                    << "Dracula"
                                                    << "mauve" << false << true << true << false;
    }
    void colors()
    {
        QFETCH(QString, serverColor);
        QFETCH(QString, theme);
        QFETCH(QString, color);
        QFETCH(bool, appDark);
        QFETCH(bool, themeDark);
        QFETCH(bool, schemeDark);
        QFETCH(bool, tinted);
        TempSettings temp(TempSettings::ProductDefaults);
        Defaults &settings = temp.defaults();
        settings.set(QString(Settings::ServerColor), serverColor);
        Host server;
        server.theme = theme;
        server.color = color;
        QCOMPARE(WindowColors::themeDark(server, settings), themeDark);
        // A mismatch returns from the test here, so the band is computed only with a confirmed
        // scheme.
        QCOMPARE(WindowColors::schemeDark(server, settings, appDark), schemeDark);
        const QColor background = schemeDark ? QColor(0x20, 0x20, 0x20) : QColor(0xec, 0xec, 0xec);
        const QColor band = WindowColors::bandColor(server, settings, schemeDark, background);
        // An untinted band must equal the background exactly, so inequality alone shows a tint.
        QCOMPARE(band != background, tinted);
        // The accent is dereferenced only for tinted rows, which all name red or blue.
        if (tinted)
            QCOMPARE(band, Host::titleBarTint(*server.accentColor(schemeDark), background));
    }
};

// No GUI application is started; QColor values work without one.
QTEST_GUILESS_MAIN(TestWindowColors)
#include "tst_windowcolors.moc"
