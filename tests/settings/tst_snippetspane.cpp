/*
 * Works the snippets pane through its add and remove buttons and its text fields, and checks each
 * step against the rows, the live HostStore and a second store read from the reopened settings.
 * The helpers let one test body serve both the name and the command field, although these are
 * different widget types. Several tests also write to the store directly and require the pane to
 * keep its row objects, so that focus and cursor survive. Each test declares the store before the
 * pane, so the pane is destroyed first.
 */
#include "TempSettings.h"
#include "kit/ui/SettingsFooter.h"
#include "model/HostStore.h"
#include "settings/ui/CommandEdit.h"
#include "settings/ui/SnippetRow.h"
#include "settings/ui/SnippetsPane.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <memory>

namespace {

// Sets no id: the snippet keeps the one a new Snippet starts with.
Snippet snippet(const QString &name, const QString &command = {})
{
    Snippet result;
    result.name = name;
    result.command = command;
    return result;
}

// Both forms of names() give plain text in list order, so rows and snippets can be compared with
// the same expected list.
QStringList names(const QList<Snippet> &snippets)
{
    QStringList result;
    for (const Snippet &snippet : snippets)
        result.append(snippet.name);
    return result;
}

QStringList names(const QList<SnippetRow *> &rows)
{
    QStringList result;
    for (const SnippetRow *row : rows)
        result.append(row->nameField()->text());
    return result;
}

// Whether the rows are shown one under the other in this order.
bool shownInOrder(const QList<SnippetRow *> &rows)
{
    // Starts at the second row, so an empty list or a single row counts as in order. Two rows at
    // the same height do not, which is also the state before a layout has placed them.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        if (rows.at(i)->y() <= rows.at(i - 1)->y())
            return false;
    }
    return true;
}

// The text field of a row by the snippet field it edits, and where its cursor is.
QWidget *field(const SnippetRow *row, const QString &which)
{
    // The cast gives both branches the type QWidget *; the two field classes have no common type
    // the operator would find by itself. Any text other than "name" means the command.
    return which == QLatin1String("name") ? static_cast<QWidget *>(row->nameField())
                                          : row->commandField();
}
int cursorPosition(const SnippetRow *row, const QString &which)
{
    return which == QLatin1String("name") ? row->nameField()->cursorPosition()
                                          : row->commandField()->textCursor().position();
}
void placeCursor(const SnippetRow *row, const QString &which, int position)
{
    if (which == QLatin1String("name")) {
        row->nameField()->setCursorPosition(position);
        return;
    }
    // textCursor() returns a copy, so moving it changes nothing in the field until it is set back.
    QTextCursor cursor = row->commandField()->textCursor();
    cursor.setPosition(position);
    row->commandField()->setTextCursor(cursor);
}
QString text(const Snippet &snippet, const QString &which)
{
    return which == QLatin1String("name") ? snippet.name : snippet.command;
}

} // namespace

// The snippets pane on the offscreen platform, over a store on temporary settings: what each
// control does to the store and to what a new start reads, and how the rows follow the store.
class TestSnippetsPane : public QObject {
    Q_OBJECT
    std::unique_ptr<TempSettings> m_temp;

    Defaults &settings() { return m_temp->defaults(); }
    // The snippets as the next start reads them.
    QList<Snippet> storedSnippets() { return HostStore(m_temp->reopen()).snippets(); }

private Q_SLOTS:
    void init() { m_temp = std::make_unique<TempSettings>(); }
    void cleanup() { m_temp.reset(); }

    void addSnippetAppendsAnEmptyRowAndStoresIt()
    {
        HostStore store(settings());
        store.setSnippets({snippet(QStringLiteral("Logs"), QStringLiteral("tail -f x"))});
        SnippetsPane pane(store);
        pane.show();
        // Turns null if the row is deleted, so the comparison after the click shows that adding
        // kept the existing row object.
        QPointer<SnippetRow> first = pane.rows().constFirst();

        QTest::mouseClick(pane.addButton(), Qt::LeftButton);
        QCOMPARE(pane.rows().size(), 2);
        QCOMPARE(pane.rows().constFirst(), first.data());
        const SnippetRow *added = pane.rows().constLast();
        QVERIFY(added->nameField()->text().isEmpty());
        QVERIFY(added->commandField()->command().isEmpty());
        const QList<Snippet> stored = storedSnippets();
        QCOMPARE(stored.size(), 2);
        // Compares whole snippets: the stored one must carry the id of the new row along with an
        // empty name and an empty command.
        QCOMPARE(stored.constLast(), (Snippet{added->id(), QString(), QString()}));
        QVERIFY(!added->id().isNull());
        QVERIFY(added->id() != first->id());

        QTest::mouseClick(pane.addButton(), Qt::LeftButton);
        QCOMPARE(storedSnippets().size(), 3);
        // Two empty snippets differ in nothing but their ids, so each click has to give a new one.
        QVERIFY(pane.rows().constLast()->id() != added->id());
    }

    void removeTakesOutItsSnippetAtOnce_data()
    {
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<bool>("secondIdTwice");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("the last one") << QStringList{"a"} << false << 0 << QStringList{};
        QTest::newRow("in the middle")
            << QStringList{"a", "b", "c"} << false << 1 << QStringList{"a", "c"};
        // Removing row 2, "b again", also takes out "b", which has the same id: of three rows just
        // "a" is left.
        QTest::newRow("an id held twice")
            << QStringList{"a", "b", "b again"} << true << 2 << QStringList{"a"};
    }
    void removeTakesOutItsSnippetAtOnce()
    {
        QFETCH(QStringList, start);
        QFETCH(bool, secondIdTwice);
        QFETCH(int, removed);
        QFETCH(QStringList, left);
        QList<Snippet> snippets;
        for (const QString &name : std::as_const(start))
            snippets.append(snippet(name));
        // Needs at least three names in the start list, as it copies the id of the second snippet
        // to the third.
        if (secondIdTwice)
            snippets[2].id = snippets.at(1).id;
        HostStore store(settings());
        store.setSnippets(snippets);
        SnippetsPane pane(store);
        pane.show();
        // Two rows with the same id must both be shown before one of them is removed.
        QCOMPARE(names(pane.rows()), start);

        QTest::mouseClick(pane.rows().at(removed)->removeButton(), Qt::LeftButton);
        QCOMPARE(names(pane.rows()), left);
        QCOMPARE(names(store.snippets()), left);
        QCOMPARE(names(storedSnippets()), left);
        // The rows that went are gone from the pane, not only from its list.
        QTRY_COMPARE(pane.findChildren<SnippetRow *>().size(), left.size());
        QVERIFY(pane.addButton()->isVisible());
    }

    void typingStoresEachChangeAndKeepsTheField_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("name") << QStringLiteral("name");
        QTest::newRow("command") << QStringLiteral("command");
    }
    void typingStoresEachChangeAndKeepsTheField()
    {
        QFETCH(QString, which);
        HostStore store(settings());
        // Two characters in each field, so position 1 is in the middle and a cursor that jumps to
        // the start or end is noticed.
        const Snippet start = snippet(QStringLiteral("Lg"), QStringLiteral("ls"));
        // The edited snippet is the second one, so an edit written to the wrong place would show
        // in the first.
        store.setSnippets({snippet(QStringLiteral("other")), start});
        SnippetsPane pane(store);
        pane.show();
        QVERIFY(QTest::qWaitForWindowActive(&pane));
        QPointer<SnippetRow> row = pane.rows().at(1);
        QWidget *edit = field(row, which);
        edit->setFocus();
        placeCursor(row, which, 1);
        // Made after the store is filled, so it counts just the writes caused by typing.
        QSignalSpy writes(&store, &HostStore::snippetsChanged);

        const QString typed = QStringLiteral("o&<");
        for (qsizetype i = 0; i < typed.size(); ++i) {
            QTest::keyClicks(edit, typed.mid(i, 1));
            // One key, one write: a pane that answered its own change by writing again would give
            // a higher count.
            QCOMPARE(writes.size(), i + 1);
            // For the name "Lg" the steps are "Log", "Lo&g" and "Lo&<g". text() returns a copy, so
            // insert() leaves start unchanged for the next step.
            const QString expected = text(start, which).insert(1, typed.left(i + 1));
            QCOMPARE(text(storedSnippets().at(1), which), expected);
            QCOMPARE(pane.rows().at(1), row.data());
            QCOMPARE(QApplication::focusWidget(), edit);
            // The cursor began at 1 and moves one place for each key: 2, 3, 4.
            QCOMPARE(cursorPosition(row, which), int(i) + 2);
        }
        QCOMPARE(storedSnippets().constFirst(), store.snippets().constFirst());
    }

    void commandGrowsToEightLinesThenScrolls()
    {
        HostStore store(settings());
        store.setSnippets({Snippet{}});
        SnippetsPane pane(store);
        pane.resize(500, 600);
        pane.show();
        // The field heights depend on the layout, so measuring waits until the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        // Kept through the whole test, which works because each change below keeps the snippet's
        // id and the pane keeps the row for it.
        const CommandEdit *command = pane.rows().constFirst()->commandField();

        // The index is the number of lines: heights.at(0) is the empty field and heights.at(n) the
        // field with n lines.
        QList<int> heights{command->height()};
        QStringList lines;
        for (int count = 1; count <= 10; ++count) {
            lines.append(QStringLiteral("line %1").arg(count));
            // Copies the stored snippet to keep its id; a new Snippet would be another one to the
            // pane.
            Snippet changed = store.snippets().constFirst();
            changed.command = lines.join(QLatin1Char('\n'));
            store.setSnippets({changed});
            heights.append(command->height());
            // The scroll bar has a range from the ninth line on; at eight lines the whole text
            // still fits.
            QTRY_COMPARE(command->verticalScrollBar()->maximum() > 0, count > 8);
        }
        // Empty and one line: the same height; then a line more, up to eight.
        QCOMPARE(heights.at(1), heights.at(0));
        // Asks for growth at each step and not for a number of pixels, which would depend on the
        // font.
        for (int count = 2; count <= 8; ++count)
            QVERIFY2(heights.at(count) > heights.at(count - 1), qPrintable(QString::number(count)));
        QCOMPARE(heights.at(9), heights.at(8));
        QCOMPARE(heights.at(10), heights.at(8));

        // A line longer than the field wraps, and the field grows with it.
        Snippet wide = store.snippets().constFirst();
        // One line without a space, so it has to break inside the word. The field then grows past
        // one line but stays within the eight-line limit.
        wide.command = QString(400, QLatin1Char('x'));
        store.setSnippets({wide});
        QVERIFY(command->height() > heights.at(1));
        QVERIFY(command->height() <= heights.at(8));
    }

    void onlyAltOrShiftReturnBreaksTheLine_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("breaks");
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false;
        // The Enter key of the number pad comes with KeypadModifier, so the field must not take
        // just any modifier as a request for a new line.
        QTest::newRow("Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                               << false;
        QTest::newRow("Ctrl+Return")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
        QTest::newRow("Alt+Return")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::AltModifier) << true;
        QTest::newRow("Shift+Return")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
        // Alt has to be found among the modifiers, not compared with the whole set, which holds
        // KeypadModifier here.
        QTest::newRow("Alt+Enter")
            << int(Qt::Key_Enter) << (Qt::AltModifier | Qt::KeypadModifier) << true;
    }
    void onlyAltOrShiftReturnBreaksTheLine()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, breaks);
        HostStore store(settings());
        store.setSnippets({Snippet{}});
        SnippetsPane pane(store);
        pane.show();
        QVERIFY(QTest::qWaitForWindowActive(&pane));
        CommandEdit *command = pane.rows().constFirst()->commandField();
        command->setFocus();
        // The height of the empty field, which is the same as with one line, so a greater height
        // later means a second line.
        const int oneLine = command->height();

        QTest::keyClicks(command, QStringLiteral("ab"));
        QTest::keyClick(command, Qt::Key(key), modifiers);
        // Typed after the key to show where the cursor went: "ab\nc" if the line broke, "abc" if
        // the key did nothing to the text.
        QTest::keyClicks(command, QStringLiteral("c"));
        const QString expected = breaks ? QStringLiteral("ab\nc") : QStringLiteral("abc");
        QCOMPARE(command->command(), expected);
        QCOMPARE(storedSnippets().constFirst().command, expected);
        QCOMPARE(command->height() > oneLine, breaks);
    }

    void textsShowAsTheyStand()
    {
        const Snippet marked = snippet(QStringLiteral("R&&D <b>logs</b>"),
                                       QStringLiteral("echo '<i>&amp;</i>' && ls\u00a0-l"));
        HostStore store(settings());
        store.setSnippets({marked});
        SnippetsPane pane(store);
        pane.show();
        const SnippetRow *row = pane.rows().constFirst();
        QCOMPARE(row->snippet(), marked);
        QCOMPARE(row->nameField()->displayText(), marked.name);

        const auto *footer = pane.findChild<SettingsFooter *>();
        QTextDocument shown;
        // Reads the footer as it is displayed: in a text taken as HTML, an unescaped "</>" would
        // be lost as a tag. A format other than plain text is treated as HTML here.
        if (footer->textFormat() == Qt::PlainText)
            shown.setPlainText(footer->text());
        else
            shown.setHtml(footer->text());
        QVERIFY2(shown.toPlainText().startsWith(QStringLiteral("The </> button in the terminal")),
                 qPrintable(shown.toPlainText()));
    }

    void storeChangesFromElsewhereShowInPlace()
    {
        HostStore store(settings());
        const Snippet a = snippet(QStringLiteral("alpha"), QStringLiteral("uptime"));
        Snippet b = snippet(QStringLiteral("beta"));
        store.setSnippets({a, b});
        SnippetsPane pane(store);
        pane.show();
        QVERIFY(QTest::qWaitForWindowActive(&pane));
        QPointer<SnippetRow> rowA = pane.rows().at(0);
        QPointer<SnippetRow> rowB = pane.rows().at(1);
        // Focus and cursor are put in "alpha", the row that moves down, so that they are lost if
        // the row is built again.
        rowA->nameField()->setFocus();
        rowA->nameField()->setCursorPosition(2);

        b.name = QStringLiteral("beta 2");
        const Snippet c = snippet(QStringLiteral("gamma"), QStringLiteral("df -h"));
        // Renames, reorders and adds in a single write: "beta 2" comes first, "alpha" moves to
        // second place and "gamma" is new.
        store.setSnippets({b, a, c});
        QCOMPARE(names(pane.rows()), (QStringList{"beta 2", "alpha", "gamma"}));
        // The rows have changed places but are the same objects: they are matched to their
        // snippets by identity and not by position.
        QCOMPARE(pane.rows().at(0), rowB.data());
        QCOMPARE(pane.rows().at(1), rowA.data());
        QCOMPARE(pane.rows().at(2)->snippet(), c);
        // The list is in its new order at once, while the layout may move the widgets in a later
        // event loop pass.
        QTRY_VERIFY(shownInOrder(pane.rows()));
        QCOMPARE(QApplication::focusWidget(), rowA->nameField());
        QCOMPARE(rowA->nameField()->cursorPosition(), 2);

        store.setSnippets({c});
        QCOMPARE(names(pane.rows()), QStringList{"gamma"});
        // Both pointers turn null once the rows are really deleted, which may happen after
        // setSnippets() has returned.
        QTRY_VERIFY(!rowA && !rowB);
    }
};

QTEST_MAIN(TestSnippetsPane)
#include "tst_snippetspane.moc"
