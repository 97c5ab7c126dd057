/*
 * Checks the wording of the quit questions and the counts behind them, without showing a window.
 * Three tests are tables over QuitQuestions, whose functions turn frames, counts or file names
 * into a number or an optional message; no message means that nothing is asked. The last one
 * follows UnsavedEditors, a list shared by the whole process, through a series of changes.
 */
#include "app/QuitQuestions.h"
#include "app/UnsavedEditors.h"

#include <QTest>

using Frames = QList<QuitQuestions::Frame>;
// Needed for a test column of this type, and placed before its first use in count_data().
Q_DECLARE_METATYPE(Frames)

// What a quit asks, and how it counts the terminals.
class TestQuitQuestions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void count_data()
    {
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<int>("count");
        QTest::newRow("none") << Frames{} << 0;
        QTest::newRow("one window") << Frames{{true, false, 1}} << 1;
        QTest::newRow("every tab counts") << Frames{{true, false, 2}} << 2;
        // A minimized frame is not visible but its flag brings it in: 3 + 1 = 4. With both flags
        // false, as in the next row, its 5 tabs are left out.
        QTest::newRow("minimized counts") << Frames{{false, true, 3}, {true, false, 1}} << 4;
        QTest::newRow("hidden does not") << Frames{{false, false, 5}, {true, false, 2}} << 2;
        QTest::newRow("all hidden") << Frames{{false, false, 1}} << 0;
    }
    void count()
    {
        QFETCH(Frames, frames);
        QFETCH(int, count);
        QCOMPARE(QuitQuestions::terminalCount(frames), count);
    }

    void terminals_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("message"); // empty: nothing asked
        QTest::newRow("nothing open") << 0 << true << QString();
        QTest::newRow("one") << 1 << true << "A terminal is still open.";
        QTest::newRow("two") << 2 << true << "2 terminals are still open.";
        QTest::newRow("many") << 12 << true << "12 terminals are still open.";
        // With confirm off, even three open terminals give no message.
        QTest::newRow("not asked") << 3 << false << QString();
    }
    void terminals()
    {
        QFETCH(int, count);
        QFETCH(bool, confirm);
        QFETCH(QString, message);
        const std::optional<QString> asked = QuitQuestions::terminalsMessage(count, confirm);
        // No message and an empty one compare alike here, which lets the table use an empty string
        // for "nothing asked".
        QCOMPARE(asked.value_or(QString()), message);
        QCOMPARE(QuitQuestions::terminalsInformative(),
                 QStringLiteral("If you quit Quillmere, all connections are closed."));
    }

    void unsaved_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("message"); // empty: nothing asked
        QTest::newRow("none") << QStringList() << QString();
        QTest::newRow("one, in typographic quotes")
            << QStringList{"notes.txt"}
            << QStringLiteral("“notes.txt” has changes that aren't saved.");
        // The name must come through as it is: a second round of placeholder filling would eat its
        // "%1".
        QTest::newRow("a name with a placeholder")
            << QStringList{"%1 %2.conf"}
            << QStringLiteral("“%1 %2.conf” has changes that aren't saved.");
        QTest::newRow("two") << QStringList{"a", "b"} << "2 files have changes that aren't saved.";
        // Two editors may hold files of the same name, and both count.
        QTest::newRow("three") << QStringList{"a", "b", "a"}
                               << "3 files have changes that aren't saved.";
    }
    void unsaved()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, message);
        QCOMPARE(QuitQuestions::unsavedMessage(names).value_or(QString()), message);
        QCOMPARE(QuitQuestions::unsavedInformative(),
                 QStringLiteral("If you quit Quillmere now, those changes are lost."));
    }

    // The list keeps the order the editors got their changes in, renames in place, and forgets
    // an editor once it is saved.
    void unsavedList()
    {
        // The addresses serve as the editors' identities; the values are not used.
        int a = 0, b = 0, c = 0;
        UnsavedEditors::set(&a, QStringLiteral("a"), true);
        UnsavedEditors::set(&b, QStringLiteral("b"), true);
        // An editor without changes is not listed, so "c" gets its place only when it changes
        // below, behind "b".
        UnsavedEditors::set(&c, QStringLiteral("c"), false);
        QCOMPARE(UnsavedEditors::names(), (QStringList{"a", "b"}));
        UnsavedEditors::set(&a, QStringLiteral("a2"), true);
        UnsavedEditors::set(&c, QStringLiteral("c"), true);
        QCOMPARE(UnsavedEditors::names(), (QStringList{"a2", "b", "c"}));
        UnsavedEditors::set(&b, QStringLiteral("b"), false);
        // Removal goes by the address, so the name may be empty.
        UnsavedEditors::set(&a, QString(), false);
        QCOMPARE(UnsavedEditors::names(), (QStringList{"c"}));
        // Also leaves the shared list empty for whatever runs after this.
        UnsavedEditors::set(&c, QString(), false);
        QVERIFY(UnsavedEditors::names().isEmpty());
    }
};

// No widgets are used, so the tests run without a GUI application or a display.
QTEST_GUILESS_MAIN(TestQuitQuestions)
#include "tst_quitquestions.moc"
