#include "files/ui/ProblemLine.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

// The message bar under a file list's header: plain text that wraps, cut at its length limit,
// with the symbol and Dismiss level with its first line.
class TestProblemLine : public QObject {
    Q_OBJECT
    // A line at the top of a window's column.
    static ProblemLine *lineAtTop(QWidget &window)
    {
        auto *column = new QVBoxLayout(&window);
        auto *line = new ProblemLine(&window);
        column->addWidget(line);
        column->addStretch();
        return line;
    }

private Q_SLOTS:
    void longTextWrapsBesideLevelControls()
    {
        QWidget window;
        ProblemLine *line = lineAtTop(window);
        const QString text = QStringLiteral("The folder can't be read. ").repeated(10);
        line->setLine(text, QStringLiteral("exclamationmark.triangle.fill"));
        window.resize(300, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QLabel *label = line->textLabel();
        QCOMPARE(label->text(), text);
        // Several lines high.
        QVERIFY2(label->height() > 3 * label->fontMetrics().lineSpacing(),
                 qPrintable(QString::number(label->height())));
        const int first = label->geometry().top();
        QVERIFY(qAbs(line->symbolLabel()->geometry().top() - first) <= 4);
        QVERIFY(qAbs(line->dismissButton()->geometry().top() - first) <= 4);
    }

    // A name too long for the line (250 bytes, no space to wrap at) is cut in its middle to
    // the line's width: the line never runs past its column, both ends of the name show, and
    // the tooltip holds it whole. The column can still grow narrower.
    void longNameCutInTheMiddle()
    {
        QWidget window;
        ProblemLine *line = lineAtTop(window);
        const QString name =
            QStringLiteral("start-") + QString(240, QLatin1Char('n')) + QStringLiteral("-end.txt");
        const QString text = QStringLiteral("Downloaded “%1” to ~/local/dl.").arg(name);
        line->setLine(text, QStringLiteral("checkmark.circle"));
        window.resize(320, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(line->text(), text);
        QLabel *label = line->textLabel();
        QTRY_VERIFY(label->text().contains(QChar(0x2026)));
        QVERIFY(label->text().startsWith(QStringLiteral("Downloaded “start-")));
        QVERIFY2(label->text().endsWith(QStringLiteral("-end.txt” to ~/local/dl.")),
                 qPrintable(label->text()));
        QVERIFY(label->toolTip().contains(name));
        QVERIFY(line->geometry().right() < window.width());
        QVERIFY(label->geometry().right() < line->width());
        for (const QString &shown : label->text().split(QLatin1Char(' ')))
            QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());

        window.resize(200, 300);
        QTRY_COMPARE(window.width(), 200);
        QTRY_VERIFY(label->geometry().right() < line->width() && line->width() <= 200);
        for (const QString &shown : label->text().split(QLatin1Char(' ')))
            QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
    }

    void plainAndCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("markup shows as it is")
            << QStringLiteral("<b>x</b> & y") << QStringLiteral("<b>x</b> & y");
        QTest::newRow("at the limit")
            << QString(1000, QLatin1Char('a')) << QString(1000, QLatin1Char('a'));
        QTest::newRow("over it") << QString(1001, QLatin1Char('a'))
                                 << QString(1000, QLatin1Char('a')) + QStringLiteral("…");
        // A character outside the basic plane is never split.
        QTest::newRow("a pair at the cut") << QString(999, QLatin1Char('a')) + QStringLiteral("😀b")
                                           << QString(999, QLatin1Char('a')) + QStringLiteral("…");
    }
    void plainAndCut()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        ProblemLine line;
        line.setLine(text, QStringLiteral("exclamationmark.triangle.fill"));
        QCOMPARE(line.text(), shown);
        QCOMPARE(line.textLabel()->textFormat(), Qt::PlainText);
        QVERIFY(!line.isHidden());
        line.setLine(std::nullopt, QString());
        QVERIFY(line.isHidden());
    }

    void dismiss()
    {
        ProblemLine line;
        line.setLine(QStringLiteral("Gone."), QStringLiteral("exclamationmark.triangle.fill"));
        QSignalSpy dismissed(&line, &ProblemLine::dismissed);
        QCOMPARE(line.dismissButton()->toolTip(), QStringLiteral("Dismiss"));
        line.dismissButton()->click();
        QCOMPARE(dismissed.count(), 1);
    }
};

QTEST_MAIN(TestProblemLine)
#include "tst_problemline.moc"
