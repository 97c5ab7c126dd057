/*
 * Tests the intro window and the pieces shown in it. The window is reached through static
 * functions: open() builds it from a content factory, window() returns the current one or null,
 * and closing it records in the settings that the intro was seen. Since that window is shared by
 * the whole process, cleanup() closes it between tests. The remaining tests build rows, titles,
 * paragraphs and the permission view directly and check their text and visibility.
 */
#include "TempSettings.h"
#include "kit/AppSettings.h"
#include "kit/Permission.h"
#include "kit/ui/IntroParagraph.h"
#include "kit/ui/IntroPermission.h"
#include "kit/ui/IntroRow.h"
#include "kit/ui/IntroSteps.h"
#include "kit/ui/IntroTitle.h"
#include "kit/ui/IntroWindow.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {
// Stands in for intro content; contentOf() finds the label again by its object name, which tells
// the tests whose content a window holds.
QWidget *labelled(const QString &text)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    auto *label = new QLabel(text, widget);
    label->setObjectName(QStringLiteral("content"));
    layout->addWidget(label);
    return widget;
}

QString contentOf(QWidget *window)
{
    auto *label = window->findChild<QLabel *>(QStringLiteral("content"));
    return label ? label->text() : QString();
}
} // namespace

class TestIntroWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void isSeen_data();
    void isSeen();
    void openReusesTheOpenWindow();
    void closeButtonMarksSeen();
    void closeActionAndFinish();
    void escapeCloses();
    void rowsShowTextLiterally_data();
    void rowsShowTextLiterally();
    void rowDetailLines();
    void permissionShowsOn();
};

void TestIntroWindow::cleanup()
{
    // A window left open by a failed test would be reused by the next open(), and that test would
    // then see the wrong title and content. The wait below lets the closing complete.
    if (QWidget *window = IntroWindow::window())
        window->close();
    QTRY_VERIFY(!IntroWindow::window());
}

void TestIntroWindow::isSeen_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("seen");
    // An invalid variant means that nothing is written, so the row tests a settings store without
    // the key.
    QTest::newRow("absent") << QVariant() << false;
    QTest::newRow("true") << QVariant(true) << true;
    QTest::newRow("false") << QVariant(false) << false;
    // QVariant::toBool() would turn this text into true, as it does any string other than an empty
    // one, "0" or "false". The expected false shows that a stricter reading is needed.
    QTest::newRow("a word") << QVariant(QStringLiteral("yes please")) << false;
    QTest::newRow("a list") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")})
                            << false;
}

void TestIntroWindow::isSeen()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, seen);
    TempSettings settings;
    if (stored.isValid())
        settings->set(Settings::IntroSeen, stored);
    // Reads through reopen() and not through the object that wrote the value, so the answer comes
    // from what was stored.
    QCOMPARE(IntroWindow::isSeen(settings.reopen()), seen);
}

void TestIntroWindow::openReusesTheOpenWindow()
{
    TempSettings settings;
    IntroWindow::open(
        QStringLiteral("Welcome"), [](auto) { return labelled(QStringLiteral("first")); },
        settings.defaults());
    QWidget *window = IntroWindow::window();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Welcome"));
    QCOMPARE(window->size(), QSize(380, 520));
    QCOMPARE(contentOf(window), QStringLiteral("first"));

    // Counts calls of the second factory. It must stay 0, because content built for a window that
    // is already open would have no place to go.
    int built = 0;
    IntroWindow::open(
        QStringLiteral("Other"),
        [&](auto) {
            ++built;
            return labelled(QStringLiteral("second"));
        },
        settings.defaults());
    QCOMPARE(IntroWindow::window(), window);
    QCOMPARE(built, 0);
    QCOMPARE(window->windowTitle(), QStringLiteral("Welcome"));
    QCOMPARE(contentOf(window), QStringLiteral("first"));
    QCOMPARE(QApplication::topLevelWidgets().count(window), 1);
    // Opening alone does not count as seen; the mark is set on closing.
    QVERIFY(!IntroWindow::isSeen(settings.defaults()));
}

void TestIntroWindow::closeButtonMarksSeen()
{
    TempSettings settings;
    IntroWindow::open(
        QStringLiteral("Welcome"), [](auto) { return labelled(QStringLiteral("x")); },
        settings.defaults());
    // A QPointer turns null when its widget is deleted, which is how the release is observed
    // further down.
    QPointer<QWidget> window = IntroWindow::window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // As the window manager's close button does: through the platform window.
    QVERIFY(window->windowHandle()->close());
    // Checked without waiting: window() must forget the window as soon as it is closed, even
    // though the widget itself may be deleted later. Otherwise an immediate open() could pick up a
    // window that is going away.
    QVERIFY(!IntroWindow::window());
    QVERIFY(IntroWindow::isSeen(settings.defaults()));
    QVERIFY(IntroWindow::isSeen(settings.reopen())); // also at the next launch
    QTRY_VERIFY(!window);                            // released

    // The next open builds a new window with the new title and content.
    IntroWindow::open(
        QStringLiteral("Again"), [](auto) { return labelled(QStringLiteral("new")); },
        settings.defaults());
    QVERIFY(IntroWindow::window());
    QCOMPARE(IntroWindow::window()->windowTitle(), QStringLiteral("Again"));
    QCOMPARE(contentOf(IntroWindow::window()), QStringLiteral("new"));
}

// Escape typed anywhere in the intro closes it, as closing it in any other way.
void TestIntroWindow::escapeCloses()
{
    TempSettings settings;
    // Filled in by the content factory, which runs inside open(), so the button exists by the time
    // that call returns.
    QPointer<QPushButton> button;
    IntroWindow::open(
        QStringLiteral("Welcome"),
        [&button](auto) {
            QWidget *content = labelled(QStringLiteral("x"));
            button = new QPushButton(QStringLiteral("Continue"), content);
            content->layout()->addWidget(button);
            return content;
        },
        settings.defaults());
    QPointer<QWidget> window = IntroWindow::window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QApplication::setActiveWindow(window);
    button->setFocus();
    // The key has to start at a child control; sent to the window itself, it would not show that
    // Escape works from within the content.
    QTRY_COMPARE(QApplication::focusWidget(), button.data());
    QTest::keyClick(button, Qt::Key_Escape);
    QVERIFY(!IntroWindow::window());
    QVERIFY(IntroWindow::isSeen(settings.defaults()));
    QTRY_VERIFY(!window);
}

void TestIntroWindow::closeActionAndFinish()
{
    TempSettings settings;
    // Keeps a copy of the close action beyond the life of the window, to call it once there is
    // nothing left to close.
    std::function<void()> kept;
    IntroWindow::open(
        QStringLiteral("Welcome"),
        [&](const std::function<void()> &close) {
            kept = close;
            // The close action serves as the finish callback. Starting at index 1 of two pages
            // puts the steps on the last one, so a single click closes the window.
            return new IntroSteps(2, 1, close, [](int) { return new QWidget; });
        },
        settings.defaults());
    auto *steps = IntroWindow::window()->findChild<IntroSteps *>();
    QVERIFY(steps);
    QCOMPARE(steps->button()->text(), QStringLiteral("Start"));
    steps->button()->click();
    QVERIFY(!IntroWindow::window());
    QVERIFY(IntroWindow::isSeen(settings.defaults()));
    kept(); // with no intro window: nothing happens
    QVERIFY(!IntroWindow::window());
}

void TestIntroWindow::rowsShowTextLiterally_data()
{
    QTest::addColumn<QString>("text");
    // All three ampersands must survive; read as a shortcut text, the double one would shrink to
    // one and the last would vanish into an underline.
    QTest::newRow("ampersand") << QStringLiteral("Save && &Quit");
    QTest::newRow("markup") << QStringLiteral("<b>bold</b> <a href=\"x\">link</a>");
}

void TestIntroWindow::rowsShowTextLiterally()
{
    QFETCH(QString, text);
    // The same text goes in as name and as detail, so one row checks both labels.
    IntroRow row(text, std::optional<QString>(text), true, [] { return new QPushButton; });
    QCOMPARE(row.nameLabel()->text(), text);
    QCOMPARE(row.nameLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(row.detailLabel()->textFormat(), Qt::PlainText);
    // QLabel treats an ampersand as a shortcut mark when it has a buddy, so setting one would
    // alter the shown name.
    QVERIFY(row.nameLabel()->buddy() == nullptr);
    IntroTitle title(text);
    QCOMPARE(title.textFormat(), Qt::PlainText);
    IntroParagraph paragraph(text);
    QCOMPARE(paragraph.textFormat(), Qt::PlainText);
}

void TestIntroWindow::rowDetailLines()
{
    // The detail here is present but empty, unlike the std::nullopt below. Both must lead to no
    // detail label, so that no blank line appears under the name.
    IntroRow emptyPlain(QStringLiteral("Name"), QString(), false, [] { return new QWidget; });
    QVERIFY(!emptyPlain.detailLabel());
    QVERIFY(emptyPlain.trailing());
    // Without a factory as last argument the row has no trailing widget, and trailing() returns
    // null.
    IntroRow noDetail(QStringLiteral("Name"), std::nullopt, false);
    QVERIFY(!noDetail.detailLabel());
    QVERIFY(!noDetail.trailing());
    IntroRow withDetail(QStringLiteral("Name"), QStringLiteral("More"), false,
                        [] { return new QWidget; });
    QVERIFY(withDetail.detailLabel());
    QCOMPARE(withDetail.detailLabel()->text(), QStringLiteral("More"));
}

void TestIntroWindow::permissionShowsOn()
{
    for (const Permission permission :
         {Permission(Permission::Accessibility), Permission(Permission::ScreenRecording)}) {
        // A precondition for the rest: the view is expected to show "On" and hide its allow button
        // because the permission is already granted.
        QVERIFY(permission.isGranted());
        IntroPermission view(permission);
        // isVisible() is false for any child of a hidden window, so the label check would fail
        // without this.
        view.show();
        QVERIFY(view.granted());
        QVERIFY(view.onLabel()->isVisible());
        QCOMPARE(view.onLabel()->text(), QStringLiteral("On"));
        QVERIFY(!view.allowButton()->isVisible());
    }
}

QTEST_MAIN(TestIntroWindow)
#include "tst_introwindow.moc"
