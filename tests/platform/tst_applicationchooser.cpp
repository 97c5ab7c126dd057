/*
 * Drives an ApplicationChooser through its own widgets, as a person would: keys typed into the
 * search field, Down and Return, a click on Cancel. Every test builds a new dialog from the same
 * three applications, then reads back the visible rows, the selected application or the dialog's
 * signals. The expected results rest on the order and the texts of that one list.
 */
#include "platform/ui/ApplicationChooser.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// "Editor" is also part of "Image Editor", and "gimp" occurs in an entry but in no title, so one
// search can match two rows by title and another a single row by its entry.
const QList<Applications::Application> offered{
    {QStringLiteral("org.example.Editor.desktop"), QStringLiteral("Editor"), {}},
    {QStringLiteral("gimp.desktop"), QStringLiteral("Image Editor"), {}},
    {QStringLiteral("notes.desktop"), QStringLiteral("Notes"), {}},
};

// Finds the button by its text and returns null when none has it, so callers check the result
// before they use it.
QPushButton *editButton(ApplicationChooser &chooser)
{
    for (QAbstractButton *button : chooser.buttons()->buttons()) {
        if (button->text() == QLatin1String("Edit"))
            return qobject_cast<QPushButton *>(button);
    }
    return nullptr;
}

QStringList shown(ApplicationChooser &chooser)
{
    QStringList titles;
    for (int row = 0; row < chooser.list()->count(); ++row) {
        // A row that the search filters out may still be in the list as a hidden item, so the row
        // count alone doesn't tell what is shown.
        if (!chooser.list()->item(row)->isHidden())
            titles << chooser.list()->item(row)->text();
    }
    return titles;
}

} // namespace

class TestApplicationChooser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Typing narrows the list by title or entry; the selection stays on a shown row, and
    // "Edit" works only while one is selected.
    void search_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("selected");
        QTest::newRow("nothing typed")
            << "" << QStringList{"Editor", "Image Editor", "Notes"} << "org.example.Editor.desktop";
        QTest::newRow("by title, any case")
            << "EDITOR" << QStringList{"Editor", "Image Editor"} << "org.example.Editor.desktop";
        QTest::newRow("by entry") << "gimp" << QStringList{"Image Editor"} << "gimp.desktop";
        QTest::newRow("no match") << "zzz" << QStringList{} << "";
    }

    void search()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, titles);
        QFETCH(QString, selected);
        ApplicationChooser chooser(offered);
        chooser.show();
        QTest::keyClicks(chooser.searchField(), typed);
        QCOMPARE(shown(chooser), titles);
        // No selection is compared as an empty string, which also stands for "Edit" being disabled
        // below.
        QCOMPARE(chooser.selected() ? chooser.selected()->entry : QString(), selected);
        QPushButton *edit = editButton(chooser);
        QVERIFY(edit);
        QCOMPARE(edit->isEnabled(), !selected.isEmpty());
    }

    // Down in the search field moves through the list; Enter chooses with "Edit".
    void chooseWithTheKeyboard()
    {
        ApplicationChooser chooser(offered);
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        QSignalSpy accepted(&chooser, &QDialog::accepted);
        // The first row is selected from the start, so one Down reaches the second, gimp.desktop.
        QTest::keyClick(chooser.searchField(), Qt::Key_Down);
        QCOMPARE(chooser.selected()->entry, QStringLiteral("gimp.desktop"));
        QTest::keyClick(chooser.searchField(), Qt::Key_Return);
        QCOMPARE(accepted.count(), 1);
        // The choice must still be readable after the dialog was accepted.
        QCOMPARE(chooser.selected()->entry, QStringLiteral("gimp.desktop"));
    }

    void cancelChoosesNothing()
    {
        ApplicationChooser chooser(offered);
        chooser.show();
        QSignalSpy accepted(&chooser, &QDialog::accepted);
        QSignalSpy rejected(&chooser, &QDialog::rejected);
        chooser.buttons()->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(accepted.count(), 0);
        QCOMPARE(rejected.count(), 1);
    }
};

QTEST_MAIN(TestApplicationChooser)
#include "tst_applicationchooser.moc"
