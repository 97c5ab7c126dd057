/*
 * Checks a folder history that keeps two lists, the folders to go back to and those to go forward
 * to. Leaving a folder records it and ends the way forward. Back and Forward take a folder from
 * one list and put the current one on the other, so the caller passes in the folder it stands in
 * and moves to the answer itself. Single steps are tested from given lists, then a whole walk,
 * then the same rules for QUrl.
 */
#include "files/FolderHistory.h"

#include <QTest>
#include <QUrl>

using History = FolderHistory<QString>;
using Answer = std::optional<QString>;
Q_DECLARE_METATYPE(Answer)

namespace {
// One step of a browser's navigation: leaving a folder, or Back or Forward from a folder.
enum class Step { Left, Back, Forward };
} // namespace
// Stands outside the unnamed namespace because the macro specialises a Qt template, which must
// happen at global scope.
Q_DECLARE_METATYPE(Step)

class TestFolderHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void step_data()
    {
        QTest::addColumn<QStringList>("earlier");
        QTest::addColumn<QStringList>("later");
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QStringList>("earlierAfter");
        QTest::addColumn<QStringList>("laterAfter");
        const Answer none;
        QTest::newRow("back") << QStringList{"A", "B"} << QStringList{} << Step::Back << "C"
                              << Answer("B") << QStringList{"A"} << QStringList{"C"};
        QTest::newRow("forward") << QStringList{"A"} << QStringList{"C"} << Step::Forward << "B"
                                 << Answer("C") << QStringList{"A", "B"} << QStringList{};
        // With no answer both lists stay as they were: "C" is not added to later, since the
        // browser does not move.
        QTest::newRow("back with nowhere to go")
            << QStringList{} << QStringList{"X", "Y"} << Step::Back << "C" << none << QStringList{}
            << QStringList{"X", "Y"};
        QTest::newRow("forward with nowhere to go")
            << QStringList{"A", "B"} << QStringList{} << Step::Forward << "C" << none
            << QStringList{"A", "B"} << QStringList{};
        QTest::newRow("leaving records the folder and empties later")
            << QStringList{"A"} << QStringList{"X", "Y"} << Step::Left << "B" << none
            << QStringList{"A", "B"} << QStringList{};
        // Only the last entry counts as a repeat, so {A, B} does not grow when B is left again,
        // yet later is emptied all the same.
        QTest::newRow("leaving the last folder again records it once")
            << QStringList{"A", "B"} << QStringList{"X"} << Step::Left << "B" << none
            << QStringList{"A", "B"} << QStringList{};
        QTest::newRow("leaving an earlier folder again records it again")
            << QStringList{"A", "B"} << QStringList{} << Step::Left << "A" << none
            << QStringList{"A", "B", "A"} << QStringList{};
        QTest::newRow("the first leaving") << QStringList{} << QStringList{} << Step::Left << "/"
                                           << none << QStringList{"/"} << QStringList{};
    }
    void step()
    {
        QFETCH(QStringList, earlier);
        QFETCH(QStringList, later);
        QFETCH(Step, step);
        QFETCH(QString, folder);
        QFETCH(Answer, answer);
        QFETCH(QStringList, earlierAfter);
        QFETCH(QStringList, laterAfter);
        History history{earlier, later};
        // Stays empty for Step::Left, which assigns nothing here, and so matches the none in those
        // rows.
        Answer result;
        switch (step) {
        case Step::Left:
            history.left(folder);
            break;
        case Step::Back:
            result = history.back(folder);
            break;
        case Step::Forward:
            result = history.forward(folder);
            break;
        }
        QCOMPARE(result, answer);
        QCOMPARE(history.earlier, earlierAfter);
        QCOMPARE(history.later, laterAfter);
    }

    // A browser's walk: open three folders, go back twice and forward once, then open another
    // folder, which ends the way forward.
    void walk()
    {
        History history;
        QString current = QStringLiteral("/home");
        const auto open = [&](const QString &folder) {
            // Recorded before current changes, or the new folder would be stored in place of the
            // one left.
            history.left(current);
            current = folder;
        };
        open(QStringLiteral("/srv"));
        open(QStringLiteral("/srv/www"));
        current = *history.back(current);
        QCOMPARE(current, QStringLiteral("/srv"));
        current = *history.back(current);
        QCOMPARE(current, QStringLiteral("/home"));
        // At the start of the walk Back has no answer and must leave later alone, as the Forward
        // below still needs /srv from it.
        QVERIFY(!history.back(current));
        current = *history.forward(current);
        QCOMPARE(current, QStringLiteral("/srv"));
        // Leaving /srv makes earlier {/home, /srv} and drops /srv/www, the folder still ahead.
        open(QStringLiteral("/etc"));
        QVERIFY(!history.forward(current));
        QCOMPARE(history.earlier, (QStringList{"/home", "/srv"}));
        current = *history.back(current);
        QCOMPARE(current, QStringLiteral("/srv"));
    }

    // The local side keeps locations instead of paths.
    void locations()
    {
        FolderHistory<QUrl> history;
        history.left(QUrl::fromLocalFile(QStringLiteral("/tmp/a")));
        // Left twice in a row, the equal location counts once, so earlier has one entry.
        history.left(QUrl::fromLocalFile(QStringLiteral("/tmp/a")));
        QCOMPARE(history.earlier.size(), 1);
        QCOMPARE(history.back(QUrl::fromLocalFile(QStringLiteral("/tmp/b"))),
                 std::optional<QUrl>(QUrl::fromLocalFile(QStringLiteral("/tmp/a"))));
        QCOMPARE(history.later, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/b"))});
    }
};

QTEST_GUILESS_MAIN(TestFolderHistory)
#include "tst_folderhistory.moc"
