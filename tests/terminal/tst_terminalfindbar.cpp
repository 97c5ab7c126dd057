/*
 * Drives the find bar with keys and button clicks and reads the result from the terminal view's
 * selection. Each test builds its own Bar, whose start() must succeed before anything is typed: it
 * runs the script, puts the bar into the window and waits for both focus and output. The three
 * matching lines differ in case, so the selected text tells which line was found.
 */
#include "LocalPanes.h"
#include "terminal/ui/TerminalFindBar.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

// The find bar over a real terminal view running a local shell script.
class TestTerminalFindBar : public QObject {
    Q_OBJECT

    // Three lines that match "alpha" alike; the selection tells them apart by their case.
    static QString script()
    {
        // The closing cat keeps the program running after the output, so the session does not end
        // during the test.
        return QStringLiteral("printf 'Alpha\\nALPHA\\nalpha\\n'; exec cat");
    }

    // The view and the bar belong to widgets inside local, so both pointers are good only as long
    // as this struct lives.
    struct Bar {
        LocalPanes local{1};
        QuillmereTerminalView *view = nullptr;
        TerminalFindBar *bar = nullptr;
    };

    // Returns false when the window does not become active or the output does not show up in time;
    // callers check it before they use view and bar.
    static bool start(Bar &setup)
    {
        setup.view = setup.local.start(0, script());
        setup.bar = new TerminalFindBar(&setup.local.window());
        setup.local.window().layout()->addWidget(setup.bar);
        setup.bar->setTerminal(setup.view);
        // The tests compare QApplication::focusWidget(), which needs an active window.
        QApplication::setActiveWindow(&setup.local.window());
        if (!QTest::qWaitForWindowActive(&setup.local.window()))
            return false;
        // This search minds case, so it matches the last printed line only; once that is there,
        // "Alpha" and "ALPHA" are there too.
        return QTest::qWaitFor(
            [&] { return setup.local.screen(0).contains(QLatin1String("alpha")); }, QuillmereTryMs);
    }

private Q_SLOTS:
    void stepsThroughTheMatches_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("selected");
        // n: Return, p: Shift+Return, N and P: the Next and Previous buttons.
        QTest::newRow("first match") << "n" << QStringList{"Alpha"};
        QTest::newRow("next") << "nn" << QStringList{"Alpha", "ALPHA"};
        QTest::newRow("back again") << "nnp" << QStringList{"Alpha", "ALPHA", "Alpha"};
        // With nothing selected yet, searching backwards starts from the end and finds the third
        // line.
        QTest::newRow("previous from nothing: the last") << "p" << QStringList{"alpha"};
        // Four steps over three matches: the fourth wraps round to "Alpha".
        QTest::newRow("past the last: the first again")
            << "nnnn" << QStringList{"Alpha", "ALPHA", "alpha", "Alpha"};
        QTest::newRow("buttons") << "NNP" << QStringList{"Alpha", "ALPHA", "Alpha"};
    }

    void stepsThroughTheMatches()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, selected);
        Bar setup;
        QVERIFY(start(setup));
        setup.bar->open();
        QVERIFY(setup.bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), setup.bar->field());
        QTest::keyClicks(setup.bar->field(), QStringLiteral("alpha"));

        QStringList seen;
        for (const QChar step : steps) {
            if (step == QLatin1Char('n'))
                QTest::keyClick(setup.bar->field(), Qt::Key_Return);
            else if (step == QLatin1Char('p'))
                QTest::keyClick(setup.bar->field(), Qt::Key_Return, Qt::ShiftModifier);
            else if (step == QLatin1Char('N'))
                setup.bar->nextButton()->click();
            else
                setup.bar->previousButton()->click();
            // The selection is noted after each step, so a wrong step in the middle fails even
            // when the last one ends on the right line.
            seen << setup.view->selectedText();
        }
        QCOMPARE(seen, selected);
        // The keyboard stays in the field meanwhile.
        QCOMPARE(QApplication::focusWidget(), setup.bar->field());
    }

    void nothingToFind_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no match") << "zebra";
        QTest::newRow("empty field") << "";
    }

    void nothingToFind()
    {
        QFETCH(QString, text);
        Bar setup;
        QVERIFY(start(setup));
        setup.bar->open();
        // Typed in capitals, yet the first match is "Alpha": the search ignores case. This
        // selection is what the failed search below must leave alone.
        QTest::keyClicks(setup.bar->field(), QStringLiteral("ALPHA"));
        QTest::keyClick(setup.bar->field(), Qt::Key_Return);
        QCOMPARE(setup.view->selectedText(), QStringLiteral("Alpha"));

        // Replaces the whole field, so the "empty field" row really searches for nothing.
        setup.bar->field()->setText(text);
        QVERIFY(!setup.bar->find(true));
        QTest::keyClick(setup.bar->field(), Qt::Key_Return);
        // The last match stays selected and the text stays for another try.
        QCOMPARE(setup.view->selectedText(), QStringLiteral("Alpha"));
        QCOMPARE(setup.bar->text(), text);
    }

    void escapeClosesAndGivesTheKeyboardBack()
    {
        Bar setup;
        QVERIFY(start(setup));
        // The view gets the focus before the bar opens, which gives the bar a place to return the
        // keyboard to on Escape.
        setup.view->setFocus();
        setup.bar->open();
        QTest::keyClicks(setup.bar->field(), QStringLiteral("beta"));
        QTest::keyClick(setup.bar->field(), Qt::Key_Escape);
        QVERIFY(!setup.bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), setup.view);
        // Opened again: the text is kept and selected, ready to be typed over.
        setup.bar->open();
        // Selected text in the field means that the next key typed replaces "beta" instead of
        // adding to it.
        QCOMPARE(setup.bar->field()->selectedText(), QStringLiteral("beta"));
    }
};

QTEST_MAIN(TestTerminalFindBar)
#include "tst_terminalfindbar.moc"
