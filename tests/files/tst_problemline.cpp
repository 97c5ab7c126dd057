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
private Q_SLOTS:
    void longTextWrapsBesideLevelControls()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *line = new ProblemLine(&window);
        column->addWidget(line);
        column->addStretch();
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
