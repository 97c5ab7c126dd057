/*
 * Drives SidebarSettings windows with simulated clicks and keys, then checks that the selected
 * row, the current pane, the detail widget and the window title agree. The constant panes feed
 * groups(), and a DetailLog supplies the callback that builds each detail view, so a test can tell
 * a view that was built again from one that was kept. Further tests draw badges and check boxes
 * into images and judge them by their pixels, or look through the preset icons without opening a
 * window.
 */
#include "kit/PaneIcon.h"
#include "kit/ui/PaneBadge.h"
#include "kit/ui/SidebarSettings.h"
#include "kit/ui/SwitchStyle.h"
#include "kit/ui/Symbols.h"

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWindow>
#include <QTest>

namespace {

SidebarPane pane(const QString &id, const QString &title, const PaneIcon &icon)
{
    return SidebarPane{id, title, icon};
}

const SidebarPane general =
    pane(QStringLiteral("general"), QStringLiteral("General"), PaneIcon::general());
const SidebarPane appearance =
    pane(QStringLiteral("appearance"), QStringLiteral("Appearance"), PaneIcon::display());
// The title holds three things Qt may reinterpret: "&" as a shortcut mark, the tags as rich text
// and "[*]" as the placeholder for a modified window. windowTitleIsLiteral() relies on all three
// being here.
const SidebarPane files =
    pane(QStringLiteral("files"), QStringLiteral("Files & <b>Folders</b> [*]"), PaneIcon::files());

// Headers take rows of their own. The first group has no title, so general is row 0 and appearance
// row 1; the "Data" header is row 2 and files row 3. The tests pass these numbers to rowRect(), so
// a change to the groups shifts them.
QList<SidebarGroup> groups()
{
    return {{1, std::nullopt, {general, appearance}},
            {2, QStringLiteral("Data"), {files}},
            {3, QStringLiteral("Nothing here"), {}}};
}

// A detail view that says which pane it shows, and a record of every pane it was built for.
struct DetailLog {
    // Holds one id per call of the callback, in call order, so a pane built twice appears twice.
    QStringList built;
    // The callback keeps a pointer to this log, so the log must outlive the window that calls it.
    // The tests declare the log first for that reason: locals are destroyed in reverse order.
    SidebarSettings::Detail detail()
    {
        return [this](const SidebarPane &shown) {
            built.append(shown.id);
            auto *view = new QLabel(shown.id);
            // Tests recognise the view by this name when they ask the window for its detail view.
            view->setObjectName(shown.id);
            return view;
        };
    }
};

// The rectangle is in the coordinates of the list's viewport, so clicks aimed with it go to
// viewport() and not to the list itself.
QRect rowRect(SidebarSettings &settings, int row)
{
    QListView *list = settings.sidebar();
    return list->visualRect(list->model()->index(row, 0));
}

// Returns the id of the one selected pane. Any other number of selected rows gives a text such as
// "<0 selected>", which matches none of the ids used here and shows the count in the failure
// message. The pane is read from role Qt::UserRole + 1, so the model must keep it there.
QString selectedPane(SidebarSettings &settings)
{
    const QModelIndexList selected = settings.sidebar()->selectionModel()->selectedIndexes();
    if (selected.size() != 1)
        return QStringLiteral("<%1 selected>").arg(selected.size());
    return selected.first().data(Qt::UserRole + 1).value<SidebarPane>().id;
}

// Allows for softened edges instead of asking for pure white. The limits are exclusive: a channel
// of 231 passes and one of 230 does not.
bool isWhite(QRgb pixel)
{
    return qAlpha(pixel) > 200 && qRed(pixel) > 230 && qGreen(pixel) > 230 && qBlue(pixel) > 230;
}

} // namespace

// Each slot that needs a window makes its own, so no selection or log carries over from one slot
// to the next.
class TestSidebarSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fixedSizeAndSidebar();
    void clickChoosesPane();
    void selectionNeverEmpties();
    void setPaneShowsIt();
    void windowTitleIsLiteral();
    void emptyGroups();
    void badge();
    void badgeWithoutSymbol();
    void presetSymbolsAreKnown();
    void checkBoxesAreSwitches();
};

void TestSidebarSettings::fixedSizeAndSidebar()
{
    DetailLog log;
    SidebarSettings settings(groups(), general, QSize(640, 420), 180, log.detail());
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));

    QCOMPARE(settings.size(), QSize(640, 420));
    // The minimum and maximum sizes are equal, so the widget clamps this request back to 640 by
    // 420.
    settings.resize(900, 700);
    QCOMPARE(settings.size(), QSize(640, 420));
    QCOMPARE(settings.minimumSize(), settings.maximumSize());
    QCOMPARE(settings.sidebar()->width(), 180);
    QCOMPARE(settings.sidebar()->minimumWidth(), settings.sidebar()->maximumWidth());
    // Nothing to drag or collapse the sidebar with.
    QVERIFY(settings.findChildren<QSplitter *>().isEmpty());

    // The picture is for looking at and has no part in the result; it is written only when the
    // variable is set.
    if (qEnvironmentVariableIsSet("QUILLMERE_TEST_PNG_DIR"))
        settings.grab().save(qEnvironmentVariable("QUILLMERE_TEST_PNG_DIR") +
                             QStringLiteral("/sidebar-settings.png"));
}

void TestSidebarSettings::clickChoosesPane()
{
    DetailLog log;
    SidebarSettings settings(groups(), general, QSize(640, 420), 180, log.detail());
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    QCOMPARE(log.built, QStringList{QStringLiteral("general")});
    QCOMPARE(selectedPane(settings), QStringLiteral("general"));
    // Attached after the window exists, so the pane given to the constructor is not counted and
    // the first click makes the count 1.
    QSignalSpy changed(&settings, &SidebarSettings::paneChanged);

    QTest::mouseClick(settings.sidebar()->viewport(), Qt::LeftButton, {},
                      rowRect(settings, 1).center());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().value<SidebarPane>().id, QStringLiteral("appearance"));
    QCOMPARE(settings.pane().id, QStringLiteral("appearance"));
    QCOMPARE(log.built, (QStringList{QStringLiteral("general"), QStringLiteral("appearance")}));
    QCOMPARE(settings.detailView()->objectName(), QStringLiteral("appearance"));
    QCOMPARE(settings.windowTitle(), QStringLiteral("Appearance"));

    // Row 2 is the "Data" header, row 3 the pane under it.
    QTest::mouseClick(settings.sidebar()->viewport(), Qt::LeftButton, {},
                      rowRect(settings, 3).center());
    QCOMPARE(settings.pane().id, QStringLiteral("files"));
    QCOMPARE(changed.size(), 2);
}

void TestSidebarSettings::selectionNeverEmpties()
{
    DetailLog log;
    SidebarSettings settings(groups(), general, QSize(640, 420), 180, log.detail());
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    // A view rebuilt for the same pane would carry the same object name, so the pointer is kept to
    // show that the widget itself stayed.
    QWidget *detail = settings.detailView();
    QSignalSpy changed(&settings, &SidebarSettings::paneChanged);
    QListView *list = settings.sidebar();

    // Ctrl-click on the selected row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      rowRect(settings, 0).center());
    QCOMPARE(selectedPane(settings), QStringLiteral("general"));
    // Ctrl+Space, the keyboard's way to deselect.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(selectedPane(settings), QStringLiteral("general"));
    // A click on a group header and one below the last row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowRect(settings, 2).center());
    QCOMPARE(selectedPane(settings), QStringLiteral("general"));
    const QPoint below(rowRect(settings, 3).center().x(), rowRect(settings, 3).bottom() + 40);
    // Makes sure the point hits no row; otherwise the next two clicks would not test the empty
    // area.
    QVERIFY(!list->indexAt(below).isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, below);
    QCOMPARE(selectedPane(settings), QStringLiteral("general"));

    QCOMPARE(changed.size(), 0);
    QCOMPARE(settings.pane().id, QStringLiteral("general"));
    QCOMPARE(settings.detailView(), detail);
    QCOMPARE(log.built.size(), 1);
}

// The window is never shown here, so setPane() has to update the selection, the view and the title
// without waiting for a show event.
void TestSidebarSettings::setPaneShowsIt()
{
    DetailLog log;
    SidebarSettings settings(groups(), general, QSize(640, 420), 180, log.detail());
    QSignalSpy changed(&settings, &SidebarSettings::paneChanged);

    settings.setPane(files);
    QCOMPARE(selectedPane(settings), QStringLiteral("files"));
    QCOMPARE(settings.detailView()->objectName(), QStringLiteral("files"));
    QCOMPARE(changed.size(), 1);

    // The same pane again changes nothing.
    settings.setPane(files);
    QCOMPARE(changed.size(), 1);
    // One build is general, from the constructor, and the other is files, from the first
    // setPane().
    QCOMPARE(log.built.size(), 2);

    // A pane the sidebar does not list is still shown, with no row selected.
    const SidebarPane hidden =
        pane(QStringLiteral("hidden"), QStringLiteral("Hidden"), PaneIcon::search());
    settings.setPane(hidden);
    QCOMPARE(settings.detailView()->objectName(), QStringLiteral("hidden"));
    QCOMPARE(settings.windowTitle(), QStringLiteral("Hidden"));
    QVERIFY(settings.sidebar()->selectionModel()->selectedIndexes().isEmpty());
}

void TestSidebarSettings::windowTitleIsLiteral()
{
    DetailLog log;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // At this point the widget has no parent, so the title of its first pane must still reach the
    // outer window after the layout has taken it in. The layout gives it to that window, which
    // then deletes it.
    auto *settings = new SidebarSettings(groups(), files, QSize(640, 420), 180, log.detail());
    layout->addWidget(settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The title the desktop gets: no modified mark eaten, no markup, "&" kept.
    QCOMPARE(window.windowHandle()->title(), files.title);

    settings->setPane(appearance);
    QCOMPARE(window.windowHandle()->title(), QStringLiteral("Appearance"));
}

// With no groups there is no row to select, yet the initial pane must still fill the detail view
// and the title.
void TestSidebarSettings::emptyGroups()
{
    DetailLog log;
    SidebarSettings settings({}, appearance, QSize(500, 300), 150, log.detail());
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    QCOMPARE(settings.sidebar()->model()->rowCount(), 0);
    QCOMPARE(settings.detailView()->objectName(), QStringLiteral("appearance"));
    QCOMPARE(settings.windowTitle(), QStringLiteral("Appearance"));
}

void TestSidebarSettings::badge()
{
    const PaneIcon icon = PaneIcon::general();
    const QImage image = PaneBadge::pixmap(icon).toImage();
    QCOMPARE(image.size(), QSize(20, 20));
    // Rounded corners: the corner pixel stays clear.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    // The edge shows the colour (its gradient runs from lighter to the colour itself).
    const QColor bottom = image.pixelColor(10, 19);
    // Hue means little for a colour near grey, so a saturation below 20 passes whatever the hue.
    // Otherwise 10 degrees of difference are allowed.
    QVERIFY2(qAbs(bottom.hue() - icon.color.hue()) <= 10 || icon.color.saturation() < 20,
             qPrintable(bottom.name()));

    // The checks on size, corner and colour have already run, so only the part that needs a drawn
    // symbol is skipped.
    if (Symbols::icon(icon.symbol).isNull())
        QSKIP("The symbol map has no drawing for this symbol here");
    int whiteInside = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // The symbol may fill the middle 12 by 12 pixels, columns and rows 4 to 15. A white
            // pixel at column 3 or 16 fails the test.
            const bool inFrame = x >= 4 && x < 16 && y >= 4 && y < 16;
            if (!isWhite(image.pixel(x, y)))
                continue;
            QVERIFY2(inFrame, qPrintable(QStringLiteral("white at %1,%2").arg(x).arg(y)));
            ++whiteInside;
        }
    }
    // Without this count a badge with no symbol would pass the loop above, as it has no white
    // pixel outside the frame either.
    QVERIFY(whiteInside > 10);
}

void TestSidebarSettings::badgeWithoutSymbol()
{
    const PaneIcon unknown{QStringLiteral("no.such.symbol"), PaneIcon::general().color};
    QVERIFY(Symbols::icon(unknown.symbol).isNull());
    const QImage image = PaneBadge::pixmap(unknown).toImage();
    QCOMPARE(image.size(), QSize(20, 20));
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x)
            QVERIFY(!isWhite(image.pixel(x, y)));
    }
    // A fully clear image has no white pixels either, so the opaque centre shows that the coloured
    // square was painted.
    QCOMPARE(qAlpha(image.pixel(10, 10)), 255);
}

// Taking addresses works because the presets are returned by reference. A new preset has to be
// added to this list, and the count at the end raised with it.
void TestSidebarSettings::presetSymbolsAreKnown()
{
    const QList<const PaneIcon *> presets{
        &PaneIcon::general(),       &PaneIcon::permissions(), &PaneIcon::keyboardShortcuts(),
        &PaneIcon::notifications(), &PaneIcon::awake(),       &PaneIcon::search(),
        &PaneIcon::display(),       &PaneIcon::keyboard(),    &PaneIcon::mouse(),
        &PaneIcon::pointer(),       &PaneIcon::sound(),       &PaneIcon::apps(),
        &PaneIcon::windows(),       &PaneIcon::dock(),        &PaneIcon::files(),
        &PaneIcon::downloads(),     &PaneIcon::music(),       &PaneIcon::contacts(),
        &PaneIcon::calendar(),      &PaneIcon::reminders(),   &PaneIcon::notes(),
        &PaneIcon::photos(),        &PaneIcon::maps(),        &PaneIcon::messages(),
        &PaneIcon::weather(),       &PaneIcon::ai()};
    QSet<QString> symbols;
    for (const PaneIcon *preset : presets) {
        QVERIFY2(Symbols::known(preset->symbol), qPrintable(preset->symbol));
        QVERIFY(preset->color.isValid());
        symbols.insert(preset->symbol);
    }
    // A set drops duplicates, so two presets with the same symbol would leave 25.
    QCOMPARE(symbols.size(), 26);
}

// The callback stores its view in holder while the window is being constructed, which gives the
// test a parent for the second check box.
void TestSidebarSettings::checkBoxesAreSwitches()
{
    QCheckBox *later = nullptr;
    QWidget *holder = nullptr;
    SidebarSettings settings(groups(), general, QSize(640, 420), 180, [&](const SidebarPane &) {
        auto *view = new QWidget;
        auto *layout = new QVBoxLayout(view);
        layout->addWidget(new QCheckBox(QStringLiteral("Now")));
        holder = view;
        return view;
    });
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    auto *first = settings.detailView()->findChild<QCheckBox *>();
    QVERIFY(first);
    QVERIFY(qobject_cast<SwitchStyle *>(first->style()));

    // One added after the pane was built is drawn as a switch too.
    later = new QCheckBox(QStringLiteral("Later"), holder);
    holder->layout()->addWidget(later);
    later->show();
    // Retries while events are processed, so the style need not be in place as soon as the box is
    // shown.
    QTRY_VERIFY(qobject_cast<SwitchStyle *>(later->style()));
    QCOMPARE(later->style()->pixelMetric(QStyle::PM_IndicatorWidth), SwitchStyle::trackWidth);

    // The knob sits at the left when off and at the right when on.
    later->setText({});
    later->setChecked(false);
    const QImage off = later->grab().toImage();
    later->setChecked(true);
    const QImage on = later->grab().toImage();
    // The text was cleared and only the checked state differs between the two grabs, so a
    // difference comes from how the switch is drawn.
    QVERIFY(off != on);
}

// Widgets need a QApplication, which this macro creates before it runs the slots.
QTEST_MAIN(TestSidebarSettings)
#include "tst_sidebarsettings.moc"
