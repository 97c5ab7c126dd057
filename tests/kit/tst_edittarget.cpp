/*
 * Checks which Edit actions a widget offers and what each one does to it. make() builds a widget
 * from a kind's name, EditTarget is asked or told to act on it, and state() sums up the outcome as
 * text that the rows can compare. The clipboard is shared by all the tests, so init() resets it
 * before every row. The last test covers the search from a widget up through its parents.
 */
#include "kit/ui/EditTarget.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStringListModel>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

using Action = EditTarget::Action;
// Lets an action travel as a column of test data, which perform_data() and perform() rely on.
Q_DECLARE_METATYPE(EditTarget::Action)

namespace {
// available() collects names in this order and compares whole lists, so each expected list must
// keep to it.
const QList<std::pair<Action, QString>> &actions()
{
    static const QList<std::pair<Action, QString>> all = {
        {Action::Undo, QStringLiteral("undo")},
        {Action::Redo, QStringLiteral("redo")},
        {Action::Cut, QStringLiteral("cut")},
        {Action::Copy, QStringLiteral("copy")},
        {Action::Paste, QStringLiteral("paste")},
        {Action::Delete, QStringLiteral("delete")},
        {Action::SelectAll, QStringLiteral("select all")}};
    return all;
}

// A widget of our own that takes Copy only, and counts it.
class OwnTarget : public QWidget, public EditTarget {
public:
    int copies = 0;
    bool canEdit(Action action) const override { return action == Action::Copy; }
    // Counting here shows that perform() reached this very widget, and how often.
    void edit(Action action) override
    {
        if (action == Action::Copy)
            ++copies;
    }
};

// A widget of each kind, holding "hello world" (typed, so it can be undone) with "world"
// selected; a list of three rows whose second is current.
QWidget *make(const QString &kind)
{
    // The kind's last word picks the class and the rest its variation, so "empty field" and
    // "password field" both come through here. The caller owns the widget, which has no parent.
    if (kind.endsWith(QLatin1String("field"))) {
        auto *field = new QLineEdit;
        if (kind != QLatin1String("empty field")) {
            // insert() counts as an edit that can be undone; setText() would clear the undo
            // history and the undo rows would fail.
            field->insert(QStringLiteral("hello world"));
            // Start and length: "hello " takes positions 0 to 5, so five characters from 6 are
            // "world".
            field->setSelection(6, 5);
        }
        field->setReadOnly(kind == QLatin1String("read-only field"));
        if (kind == QLatin1String("password field"))
            field->setEchoMode(QLineEdit::Password);
        return field;
    }
    if (kind.endsWith(QLatin1String("editor"))) {
        QWidget *made = nullptr;
        // The two editor classes have these calls in common but no base class that declares them,
        // hence the generic lambda.
        auto fill = [](auto *editor) {
            editor->insertPlainText(QStringLiteral("hello world"));
            QTextCursor cursor = editor->textCursor();
            // The first call puts both ends at 6, the second moves only the position to 11, which
            // selects "world". textCursor() returns a copy, so the selection takes effect only
            // once it is set back.
            cursor.setPosition(6);
            cursor.setPosition(11, QTextCursor::KeepAnchor);
            editor->setTextCursor(cursor);
        };
        if (kind.contains(QLatin1String("plain"))) {
            auto *editor = new QPlainTextEdit;
            fill(editor);
            made = editor;
        } else {
            auto *editor = new QTextEdit;
            fill(editor);
            editor->setReadOnly(kind.contains(QLatin1String("read-only")));
            made = editor;
        }
        return made;
    }
    if (kind == QLatin1String("spin box")) {
        auto *spin = new QSpinBox;
        // The number is set by the program and then selected whole; the rows for this kind expect
        // neither undo nor select all.
        spin->setValue(42);
        spin->selectAll();
        return spin;
    }
    if (kind.endsWith(QLatin1String("combo box"))) {
        auto *combo = new QComboBox;
        combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
        // A combo box has a line edit only while it is editable; otherwise lineEdit() is null.
        if (kind.startsWith(QLatin1String("editable"))) {
            combo->setEditable(true);
            combo->lineEdit()->selectAll();
        }
        return combo;
    }
    if (kind.endsWith(QLatin1String("list"))) {
        auto *list = new QListView;
        // The view does not take ownership of its model, so the list is made the model's parent
        // and deletes it.
        auto *model = new QStringListModel(
            {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}, list);
        list->setModel(model);
        // The mode decides whether select all is on offer: the single-selection list must not have
        // it.
        list->setSelectionMode(kind.startsWith(QLatin1String("single"))
                                   ? QAbstractItemView::SingleSelection
                                   : QAbstractItemView::ExtendedSelection);
        // Index 1 is "two". Making it current also selects it, which gives Copy something to work
        // on.
        list->setCurrentIndex(model->index(1, 0));
        return list;
    }
    // A kind that matches nothing ends up here as well, so a misspelled name in a row yields a
    // widget without actions, not an error.
    return new QWidget;
}

// What an action changed: the text and its selection, or a list's selected rows.
QString state(QWidget *widget)
{
    // The text, a bar, then the selection: a fresh field reads "hello world|world". Both halves
    // matter, since select all changes only the second.
    if (auto *field = qobject_cast<QLineEdit *>(widget))
        return field->text() + QLatin1Char('|') + field->selectedText();
    if (auto *editor = qobject_cast<QPlainTextEdit *>(widget))
        return editor->toPlainText() + QLatin1Char('|') + editor->textCursor().selectedText();
    if (auto *editor = qobject_cast<QTextEdit *>(widget))
        return editor->toPlainText() + QLatin1Char('|') + editor->textCursor().selectedText();
    if (auto *list = qobject_cast<QListView *>(widget)) {
        QStringList rows;
        for (const QModelIndex &index : list->selectionModel()->selectedIndexes())
            rows << index.data().toString();
        // The selection model promises no order, so the rows are sorted by text. All three
        // therefore read "one,three,two", not the order shown in the list.
        rows.sort();
        return rows.join(QLatin1Char(','));
    }
    return {};
}
} // namespace

// The Edit menu's one way to the focus widget: Qt's own widgets through the adapter, ours
// through the interface, and nothing for a widget that takes no Edit action.
class TestEditTarget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every data row. Cut and Copy overwrite the clipboard, and without
    // the reset a row's result would depend on the rows before it.
    void init() { QGuiApplication::clipboard()->setText(QStringLiteral("pasted")); }

    void available_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("available");
        // Redo is missing because nothing has been undone yet.
        QTest::newRow("field") << "field" << QStringList{"undo",  "cut",    "copy",
                                                         "paste", "delete", "select all"};
        QTest::newRow("read-only field") << "read-only field" << QStringList{"copy", "select all"};
        // Its text is never copied out.
        QTest::newRow("password field")
            << "password field" << QStringList{"undo", "paste", "delete", "select all"};
        // With no text and no edit to undo, only Paste has something to do.
        QTest::newRow("empty field") << "empty field" << QStringList{"paste"};
        QTest::newRow("plain text editor")
            << "plain text editor"
            << QStringList{"undo", "cut", "copy", "paste", "delete", "select all"};
        QTest::newRow("rich text editor")
            << "rich text editor"
            << QStringList{"undo", "cut", "copy", "paste", "delete", "select all"};
        QTest::newRow("read-only text editor")
            << "read-only text editor" << QStringList{"copy", "select all"};
        QTest::newRow("spin box") << "spin box" << QStringList{"cut", "copy", "paste", "delete"};
        QTest::newRow("editable combo box")
            << "editable combo box" << QStringList{"cut", "copy", "paste", "delete"};
        QTest::newRow("combo box") << "combo box" << QStringList{};
        // The current row's text is copied, as the list's own Ctrl+C does.
        QTest::newRow("list") << "list" << QStringList{"copy", "select all"};
        QTest::newRow("single-selection list") << "single-selection list" << QStringList{"copy"};
        QTest::newRow("plain widget") << "plain widget" << QStringList{};
    }

    void available()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, available);
        std::unique_ptr<QWidget> widget(make(kind));
        QStringList found;
        for (const auto &[action, name] : actions()) {
            // The widget is passed in directly and is never shown or focused, so the answer can't
            // depend on either.
            if (EditTarget::available(widget.get(), action))
                found << name;
        }
        QCOMPARE(found, available);
    }

    void perform_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<EditTarget::Action>("action");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("clipboard");
        // Undo takes back the whole insertion, leaving no text and no selection, and the clipboard
        // keeps what init() put there.
        QTest::newRow("field: undo") << "field" << Action::Undo << "|"
                                     << "pasted";
        QTest::newRow("field: cut") << "field" << Action::Cut << "hello |"
                                    << "world";
        QTest::newRow("field: copy") << "field" << Action::Copy << "hello world|world"
                                     << "world";
        // The pasted text replaces the selected "world" and leaves nothing selected.
        QTest::newRow("field: paste") << "field" << Action::Paste << "hello pasted|"
                                      << "pasted";
        // Delete leaves the field just as Cut does; only the clipboard tells the two apart.
        QTest::newRow("field: delete") << "field" << Action::Delete << "hello |"
                                       << "pasted";
        QTest::newRow("field: select all")
            << "field" << Action::SelectAll << "hello world|hello world"
            << "pasted";
        QTest::newRow("plain editor: delete") << "plain text editor" << Action::Delete << "hello |"
                                              << "pasted";
        QTest::newRow("plain editor: paste")
            << "plain text editor" << Action::Paste << "hello pasted|"
            << "pasted";
        QTest::newRow("rich editor: cut") << "rich text editor" << Action::Cut << "hello |"
                                          << "world";
        QTest::newRow("rich editor: undo") << "rich text editor" << Action::Undo << "|"
                                           << "pasted";
        // A list's current row is selected with it.
        QTest::newRow("list: copy") << "list" << Action::Copy << "two"
                                    << "two";
        QTest::newRow("list: select all") << "list" << Action::SelectAll << "one,three,two"
                                          << "pasted";
        // What isn't available does nothing.
        QTest::newRow("read-only field: cut")
            << "read-only field" << Action::Cut << "hello world|world"
            << "pasted";
        QTest::newRow("password field: copy")
            << "password field" << Action::Copy << "hello world|world"
            << "pasted";
        QTest::newRow("read-only editor: paste")
            << "read-only text editor" << Action::Paste << "hello world|world"
            << "pasted";
        QTest::newRow("list: delete") << "list" << Action::Delete << "two"
                                      << "pasted";
    }

    void perform()
    {
        QFETCH(QString, kind);
        QFETCH(EditTarget::Action, action);
        QFETCH(QString, state);
        QFETCH(QString, clipboard);
        std::unique_ptr<QWidget> widget(make(kind));
        // Called without asking available() first, so the rows for unavailable actions show that
        // perform() itself refuses them.
        EditTarget::perform(widget.get(), action);
        // The fetched column hides the function of the same name inside this method, hence the
        // leading colons.
        QCOMPARE(::state(widget.get()), state);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    }

    // The nearest of the widget and its ancestors that takes Edit actions answers, within
    // its window; none, nothing.
    void nearestAnswers()
    {
        OwnTarget own;
        auto *layout = new QVBoxLayout(&own);
        auto *plain = new QWidget(&own);
        auto *field = new QLineEdit(QStringLiteral("text"), &own);
        layout->addWidget(plain);
        layout->addWidget(field);
        field->selectAll();

        // A bare QWidget takes no action itself, so its parent answers for it.
        QVERIFY(EditTarget::available(plain, Action::Copy));
        // The clipboard does hold text, but the parent's canEdit() accepts nothing except Copy.
        QVERIFY(!EditTarget::available(plain, Action::Paste));
        EditTarget::perform(plain, Action::Copy);
        QCOMPARE(own.copies, 1);
        // The field answers for itself, with its own text.
        QVERIFY(EditTarget::available(field, Action::Cut));
        // The field is nearer than its parent, so the count stays at 1 and the clipboard receives
        // the field's text.
        EditTarget::perform(field, Action::Copy);
        QCOMPARE(own.copies, 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("text"));

        // A window of its own does not reach its parent's target.
        QWidget window(&own, Qt::Window);
        // The window is a local declared after its parent, so it is destroyed first and removes
        // itself from the parent's children. In the other order the parent would delete an object
        // on the stack.
        auto *inside = new QWidget(&window);
        QVERIFY(!EditTarget::available(inside, Action::Copy));
        EditTarget::perform(inside, Action::Copy);
        QCOMPARE(own.copies, 1);

        // No widget at all is a valid argument: nothing is available, and perform() must return
        // without touching anything.
        QVERIFY(!EditTarget::available(nullptr, Action::Copy));
        EditTarget::perform(nullptr, Action::Copy);
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestEditTarget)
#include "tst_edittarget.moc"
