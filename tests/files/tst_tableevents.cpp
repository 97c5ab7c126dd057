#include "TempSettings.h"
#include "files/FileColumns.h"
#include "files/FileListModel.h"
#include "files/LocalBrowser.h"
#include "files/ui/ActionMenuItem.h"
#include "files/ui/ColumnFit.h"
#include "files/ui/FileTable.h"
#include "files/ui/MouseNavigation.h"
#include "files/ui/WidestText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QMenu>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {

// The info lines of the file side's log, as the test saw them.
QStringList *filesLog = nullptr;
QtMessageHandler earlierHandler = nullptr;

void keepFilesLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (filesLog && type == QtInfoMsg && context.category &&
        qstrcmp(context.category, "app.quillmere.files") == 0) {
        filesLog->append(message);
        return;
    }
    if (earlierHandler)
        earlierHandler(type, context, message);
}

// A file table that notes which mouse and gesture events reach its rows: those the filters
// let through.
class ProbeTable : public FileTable {
public:
    using FileTable::FileTable;
    QList<QEvent::Type> reached;

protected:
    bool viewportEvent(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NativeGesture:
        case QEvent::ContextMenu:
            reached.append(event->type());
            break;
        default:
            break;
        }
        return FileTable::viewportEvent(event);
    }
};

QStringList titles(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
}

void closePopups()
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

} // namespace

// The file table's mouse: side buttons and swipes go back and forward, the header's menu and
// double-clicks on column edges fit the columns, and a right-click on empty space shows the
// list's menu for it. Real widgets, offscreen, over a real local folder.
class TestTableEvents : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<LocalBrowser> m_browser;
    std::unique_ptr<FileListModel> m_model;
    std::unique_ptr<QWidget> m_window;
    ProbeTable *m_table = nullptr;
    QStringList m_log;

    QHeaderView *header() const { return m_table->header(); }

    // The right edge of a column in its header, in the header's viewport.
    int edge(int column) const
    {
        return header()->sectionViewportPosition(column) + header()->sectionSize(column);
    }

    // A point of the rows' viewport below the last row.
    QPoint belowRows() const
    {
        const QModelIndex last = m_model->index(m_model->rowCount() - 1, 0);
        return QPoint(20, m_table->visualRect(last).bottom() + 30);
    }

    QPoint onRow(const QString &id) const
    {
        return m_table->visualRect(m_model->indexOf(id)).center();
    }

    // Replaces the table's column fitting payload: contents measured as given, by title.
    void measureAs(const QHash<QString, int> &widths)
    {
        ColumnFit::set(m_table->menuId(), m_window.get(), m_table,
                       [widths](const QString &title) -> std::optional<int> {
                           if (!widths.contains(title))
                               return std::nullopt;
                           return widths.value(title);
                       },
                       {100, 50, 70, 64, 44, 44});
    }

    // A table in a window of its own, not at the window's corner.
    std::unique_ptr<QWidget> windowWith(ProbeTable *&table, FileListModel *model)
    {
        auto window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(25, 40, 25, 25);
        table = new ProbeTable(model);
        layout->addWidget(table);
        window->resize(600, 400);
        return window;
    }

    // A click as the window system brings it: a right press brings a context-menu event too.
    void clickInWindow(QWidget *target, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                       const QPoint &at)
    {
        QTest::mouseClick(m_window->windowHandle(), button, modifiers,
                          target->mapTo(m_window.get(), at));
    }

    void sendSwipe(QWidget *target, const QPoint &at, const QPointF &delta, double value)
    {
        QNativeGestureEvent swipe(Qt::SwipeNativeGesture, QPointingDevice::primaryPointingDevice(),
                                  3, at, target->mapTo(target->window(), at),
                                  target->mapToGlobal(at), value, delta);
        QCoreApplication::sendEvent(target, &swipe);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("app.quillmere.files.info=true"));
        filesLog = &m_log;
        earlierHandler = qInstallMessageHandler(keepFilesLog);
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(earlierHandler);
        filesLog = nullptr;
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("docs")));
        for (const char *name : {"notes.txt", "a much longer file name than the others.txt"}) {
            QFile file(m_dir->filePath(QString::fromUtf8(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        m_settings = std::make_unique<TempSettings>();
        m_browser = std::make_unique<LocalBrowser>(m_dir->path(), m_settings->defaults());
        m_model = std::make_unique<FileListModel>(m_browser.get());
        m_window = windowWith(m_table, m_model.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_COMPARE(m_model->rowCount(), 3);
        // The first fit to the width, asked for on the next turn of the event loop.
        QCoreApplication::processEvents();
        m_log.clear();
    }

    void cleanup()
    {
        closePopups();
        m_window.reset();
        m_model.reset();
        m_browser.reset();
        m_settings.reset();
        m_dir.reset();
    }

    // The side buttons go back and forward in a table, over its rows or its header, and
    // nothing else sees them; the middle button goes on to the table untouched.
    void sideButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("onHeader");
        QTest::addColumn<QString>("went");
        QTest::newRow("back") << int(Qt::BackButton) << false << "back";
        QTest::newRow("forward") << int(Qt::ForwardButton) << false << "forward";
        QTest::newRow("back on the header") << int(Qt::BackButton) << true << "back";
        QTest::newRow("middle passes") << int(Qt::MiddleButton) << false << "";
    }
    void sideButtons()
    {
        QFETCH(int, button);
        QFETCH(bool, onHeader);
        QFETCH(QString, went);
        QSignalSpy go(m_table, &FileTable::go);
        QWidget *target = onHeader ? header()->viewport() : m_table->viewport();
        const QPoint at = onHeader ? QPoint(30, header()->height() / 2) : belowRows();
        QTest::mousePress(target, Qt::MouseButton(button), {}, at);
        QTest::mouseRelease(target, Qt::MouseButton(button), {}, at);
        if (went.isEmpty()) {
            QCOMPARE(go.count(), 0);
            QVERIFY(m_log.isEmpty());
            QCOMPARE(m_table->reached, QList<QEvent::Type>{QEvent::MouseButtonPress});
            return;
        }
        QCOMPARE(go.count(), 1);
        QCOMPARE(go.at(0).at(0).toBool(), went == QStringLiteral("back"));
        QCOMPARE(m_log, QStringList{QStringLiteral("Back or forward: button ") + went});
        QVERIFY(!m_table->reached.contains(QEvent::MouseButtonPress));
    }

    // A quick second press of a side button arrives as a double-click: it goes once more.
    void sideButtonTwice()
    {
        QSignalSpy go(m_table, &FileTable::go);
        QTest::mouseClick(m_table->viewport(), Qt::BackButton, {}, belowRows());
        QTest::mouseDClick(m_table->viewport(), Qt::BackButton, {}, belowRows());
        QCOMPARE(go.count(), 2);
        QCOMPARE(m_log.count(), 2);
    }

    // A horizontal swipe goes back (to the right) or forward; one without a horizontal
    // motion goes on to the table.
    void swipes_data()
    {
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<double>("angle");
        QTest::addColumn<QString>("went");
        QTest::newRow("right: back") << QPointF(40, 3) << 0.0 << "back";
        QTest::newRow("left: forward") << QPointF(-40, 3) << 0.0 << "forward";
        QTest::newRow("no horizontal motion") << QPointF(0, 40) << 0.0 << "";
        QTest::newRow("direction only, to the right") << QPointF() << 180.0 << "back";
        QTest::newRow("direction only, to the left") << QPointF() << 0.0 << "forward";
        QTest::newRow("direction only, upwards") << QPointF() << 90.0 << "";
    }
    void swipes()
    {
        QFETCH(QPointF, delta);
        QFETCH(double, angle);
        QFETCH(QString, went);
        QSignalSpy go(m_table, &FileTable::go);
        sendSwipe(m_table->viewport(), belowRows(), delta, angle);
        if (went.isEmpty()) {
            QCOMPARE(go.count(), 0);
            QVERIFY(m_log.isEmpty());
            QCOMPARE(m_table->reached, QList<QEvent::Type>{QEvent::NativeGesture});
            return;
        }
        QCOMPARE(go.count(), 1);
        QCOMPARE(go.at(0).at(0).toBool(), went == QStringLiteral("back"));
        QCOMPARE(m_log, QStringList{QStringLiteral("Back or forward: swipe ") + went});
        QVERIFY(m_table->reached.isEmpty());
    }

    // A press no table answers is written to the log all the same, and goes on.
    void sideButtonNobodyAnswers()
    {
        MouseNavigation::remove(m_table->menuId());
        QSignalSpy go(m_table, &FileTable::go);
        QTest::mousePress(m_table->viewport(), Qt::BackButton, {}, belowRows());
        QCOMPARE(go.count(), 0);
        QCOMPARE(m_log, QStringList{QStringLiteral("Back or forward: button back")});
        QCOMPARE(m_table->reached, QList<QEvent::Type>{QEvent::MouseButtonPress});
    }

    // The entries of a window that closed never answer for another window, even one whose
    // table sits at the same place.
    void closedWindow()
    {
        int oldWent = 0;
        const QUuid oldId = QUuid::createUuid();
        MouseNavigation::remove(m_table->menuId());
        MouseNavigation::set(oldId, m_window.get(), m_table, [&oldWent](bool) { ++oldWent; });
        QTest::mousePress(m_table->viewport(), Qt::BackButton, {}, belowRows());
        QCOMPARE(oldWent, 1);

        m_window->close();
        m_window.reset();
        ProbeTable *table = nullptr;
        m_window = windowWith(table, m_model.get());
        m_table = table;
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QSignalSpy go(m_table, &FileTable::go);
        QTest::mousePress(m_table->viewport(), Qt::BackButton, {}, belowRows());
        QCOMPARE(go.count(), 1);
        QCOMPARE(oldWent, 1);
        MouseNavigation::remove(oldId);
    }

    // Tabs of one window stack their tables at one place, the hidden tab's under the shown
    // one's: a side button or a double-click on a column edge acts on the shown table only.
    // Both tabs are tried in turn, so the hidden table lies under the shown one either way.
    void stackedTables_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("sideButton");
        for (int shown = 0; shown < 2; ++shown) {
            const QByteArray tab = "tab " + QByteArray::number(shown + 1);
            QTest::newRow(tab + ", side button") << shown << true;
            QTest::newRow(tab + ", edge double-click") << shown << false;
        }
    }
    void stackedTables()
    {
        QFETCH(int, shown);
        QFETCH(bool, sideButton);
        auto window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        auto *tabs = new QTabWidget;
        layout->addWidget(tabs);
        QList<ProbeTable *> tables{new ProbeTable(m_model.get()), new ProbeTable(m_model.get())};
        tabs->addTab(tables.at(0), QStringLiteral("one"));
        tabs->addTab(tables.at(1), QStringLiteral("two"));
        window->resize(600, 400);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        tabs->setCurrentIndex(1);
        tabs->setCurrentIndex(shown);
        ProbeTable *table = tables.at(shown);
        ProbeTable *hidden = tables.at(1 - shown);
        QTRY_VERIFY(table->isVisible() && !hidden->isVisible());
        QCOMPARE(table->viewport()->mapTo(window.get(), QPoint()),
                 hidden->viewport()->mapTo(window.get(), QPoint()));

        if (sideButton) {
            QSignalSpy went(table, &FileTable::go);
            QSignalSpy wentHidden(hidden, &FileTable::go);
            QTest::mousePress(table->viewport(), Qt::BackButton, {}, QPoint(20, 20));
            QCOMPARE(went.count(), 1);
            QCOMPARE(wentHidden.count(), 0);
            return;
        }
        // Each table measures its content its own way.
        for (int i = 0; i < 2; ++i) {
            const int measured = 150 + 100 * i;
            ColumnFit::set(tables.at(i)->menuId(), window.get(), tables.at(i),
                           [measured](const QString &) -> std::optional<int> { return measured; },
                           {100, 50, 70, 64, 44, 44});
        }
        QHeaderView *top = table->header();
        const int size = FileListModel::SizeColumn;
        QTest::mouseDClick(
            top->viewport(), Qt::LeftButton, {},
            QPoint(top->sectionViewportPosition(size) + top->sectionSize(size), top->height() / 2));
        QCOMPARE(top->sectionSize(size), 150 + 100 * shown + 8);
    }

    // The header's menu: its column entries, a separator and the two fit commands.
    void headerMenuEntries()
    {
        QMenu *menu = m_table->headerMenu();
        QCOMPARE(titles(menu), (QStringList{"Size", "Modified", "Permissions", "Owner", "Group",
                                            "--", "Size Columns to Fit Their Contents",
                                            "Size Columns to Fit the Window"}));
        const QList<QAction *> actions = menu->actions();
        QVERIFY(qobject_cast<ActionMenuItem *>(actions.at(actions.size() - 2)));
        QVERIFY(qobject_cast<ActionMenuItem *>(actions.last()));
    }

    // A right-click or a Control-click on the header shows its menu once; a plain click
    // does not, nor anything on a header without a menu of its own.
    void headerMenuClicks_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("ownMenu");
        QTest::addColumn<bool>("shown");
        QTest::newRow("right-click") << int(Qt::RightButton) << 0 << true << true;
        QTest::newRow("control-click")
            << int(Qt::LeftButton) << int(Qt::ControlModifier) << true << true;
        QTest::newRow("plain click") << int(Qt::LeftButton) << 0 << true << false;
        QTest::newRow("no menu of its own") << int(Qt::RightButton) << 0 << false << false;
    }
    void headerMenuClicks()
    {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(bool, ownMenu);
        QFETCH(bool, shown);
        if (!ownMenu)
            header()->setContextMenuPolicy(Qt::DefaultContextMenu);
        QSignalSpy asked(header(), &QWidget::customContextMenuRequested);
        const QPoint at(header()->sectionViewportPosition(FileListModel::SizeColumn) + 10,
                        header()->height() / 2);
        clickInWindow(header()->viewport(), Qt::MouseButton(button),
                      Qt::KeyboardModifiers(modifiers), at);
        QCOMPARE(asked.count(), shown ? 1 : 0);
        QCOMPARE(QApplication::activePopupWidget(), shown ? m_table->headerMenu() : nullptr);
    }

    // A double-click within 4 pixels of a column's right edge, on either side, fits that
    // column to its content, never below its least width; at 5 pixels it goes on to the
    // header.
    void edgeDoubleClick_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("measured");
        QTest::addColumn<int>("width");
        const int size = FileListModel::SizeColumn;
        QTest::newRow("on the edge") << size << 0 << 200 << 208;
        QTest::newRow("4 left") << size << -4 << 200 << 208;
        QTest::newRow("4 right") << size << 4 << 200 << 208;
        QTest::newRow("5 left") << size << -5 << 200 << 0;
        QTest::newRow("5 right") << size << 5 << 200 << 0;
        QTest::newRow("held at its least") << int(FileListModel::NameColumn) << 0 << 10 << 100;
    }
    void edgeDoubleClick()
    {
        QFETCH(int, column);
        QFETCH(int, offset);
        QFETCH(int, measured);
        QFETCH(int, width);
        const QString title = m_model->headerData(column, Qt::Horizontal).toString();
        measureAs({{title, measured}});
        const int before = header()->sectionSize(column);
        QVERIFY(before != width);
        QSignalSpy wentOn(header(), &QHeaderView::sectionDoubleClicked);
        QTest::mouseDClick(header()->viewport(), Qt::LeftButton, {},
                           QPoint(edge(column) + offset, header()->height() / 2));
        QCOMPARE(wentOn.count(), width ? 0 : 1);
        // The column's own width, as saved; the name column shows what the others leave.
        const QString id = FileColumns::ids().at(column);
        if (width)
            QCOMPARE(FileColumns::layout(m_table->columns()).widths.value(id), width);
        if (column != FileListModel::NameColumn)
            QCOMPARE(header()->sectionSize(column), width ? width : before);
    }

    // A column whose content width is unknown keeps its width: on a double-click at its edge
    // (which then goes on, but fits nothing), and when all columns fit their contents. The
    // name column takes what the others leave of the rows' width.
    void unknownContentWidth()
    {
        measureAs({{QStringLiteral("Name"), 150}, {QStringLiteral("Modified"), 150}});
        header()->resizeSection(FileListModel::SizeColumn, 90);
        QTest::mouseDClick(header()->viewport(), Qt::LeftButton, {},
                           QPoint(edge(FileListModel::SizeColumn) - 1, header()->height() / 2));
        QCOMPARE(header()->sectionSize(FileListModel::SizeColumn), 90);

        m_table->headerMenu()->actions().at(6)->trigger();
        QCOMPARE(header()->sectionSize(FileListModel::SizeColumn), 90);
        QCOMPARE(header()->sectionSize(FileListModel::ModifiedColumn), 158);
        QCOMPARE(header()->sectionSize(FileListModel::NameColumn),
                 m_table->viewport()->width() - 90 - 158);
    }

    // Fitting to the window gives each shown column the width its content wants, none below
    // its least (Size and Modified keep their widest texts whole), and the name column what
    // they leave: a wide table stretches no other column, a long name squeezes none. A column
    // of unknown content width keeps its width. In a narrow table the others give way down
    // to their least widths only as shown, not as their own widths.
    void windowFit_data()
    {
        QTest::addColumn<int>("viewport");
        QTest::addColumn<QList<int>>("measured");
        // By column: a width, or -1 for the column's least width.
        QTest::addColumn<QList<int>>("own");
        QTest::newRow("contents, the name the rest")
            << 801 << QList<int>{292, 92, 300} << QList<int>{300, 100, 308};
        QTest::newRow("a wide table stretches nothing")
            << 1601 << QList<int>{292, 92, 300} << QList<int>{300, 100, 308};
        QTest::newRow("a long name squeezes nothing")
            << 801 << QList<int>{2000, 92, 300} << QList<int>{2008, 100, 308};
        QTest::newRow("held at their least widths")
            << 801 << QList<int>{292, 10, 10} << QList<int>{300, -1, -1};
        QTest::newRow("a narrow table: shown narrower, own kept")
            << 301 << QList<int>{292, 92, 300} << QList<int>{300, 100, 308};
        QTest::newRow("modified unknown: its width kept")
            << 801 << QList<int>{292, 92, -1} << QList<int>{300, 100, 250};
    }
    void windowFit()
    {
        QFETCH(int, viewport);
        QFETCH(QList<int>, measured);
        QFETCH(QList<int>, own);
        const QStringList columns{"Name", "Size", "Modified"};
        QHash<QString, int> measures;
        for (int i = 0; i < columns.size(); ++i) {
            if (measured.at(i) >= 0)
                measures.insert(columns.at(i), measured.at(i));
        }
        measureAs(measures);
        header()->resizeSection(FileListModel::ModifiedColumn, 250);
        m_table->setFixedWidth(viewport + 2 * m_table->frameWidth());
        QTRY_COMPARE(m_table->viewport()->width(), viewport);

        m_table->headerMenu()->actions().last()->trigger();
        const FileColumns::Layout layout = FileColumns::layout(m_table->columns());
        QList<int> stored;
        for (const QString &id : {"name", "size", "modified"})
            stored.append(layout.widths.value(id));
        for (int column = 1; column < own.size(); ++column) {
            if (own.at(column) < 0)
                own[column] = m_table->leastWidth(column);
        }
        QCOMPARE(stored, own);
        // Shown: as their own where they fit, the name column taking the rest.
        const int others = own.at(1) + own.at(2);
        if (viewport - others >= 100) {
            QCOMPARE(header()->sectionSize(FileListModel::SizeColumn), own.at(1));
            QCOMPARE(header()->sectionSize(FileListModel::ModifiedColumn), own.at(2));
            QCOMPARE(header()->sectionSize(FileListModel::NameColumn), viewport - others);
        } else {
            QCOMPARE(header()->sectionSize(FileListModel::NameColumn), 100);
            QVERIFY(header()->sectionSize(FileListModel::SizeColumn) < own.at(1));
        }
    }

    // Each table fits its columns to its width once, when it first shows rows; later
    // listings keep the user's widths.
    void fitOnce()
    {
        int total = 0;
        for (int column = 0; column < 3; ++column)
            total += header()->sectionSize(column);
        QCOMPARE(total, m_table->viewport()->width());
        // The size column has the width its texts need, not its ideal width of 64.
        QCOMPARE(header()->sectionSize(FileListModel::SizeColumn),
                 m_table->leastWidth(FileListModel::SizeColumn));
        QVERIFY(m_table->leastWidth(FileListModel::SizeColumn) > 64);

        header()->resizeSection(FileListModel::SizeColumn, 90);
        QFile added(m_dir->filePath(QStringLiteral("added.txt")));
        QVERIFY(added.open(QIODevice::WriteOnly));
        added.close();
        m_browser->reload();
        QTRY_COMPARE(m_model->rowCount(), 4);
        QCoreApplication::processEvents();
        QCOMPARE(header()->sectionSize(FileListModel::SizeColumn),
                 std::max(90, m_table->leastWidth(FileListModel::SizeColumn)));
    }

    // A right-click on the list's empty space shows its menu, whose entries run their
    // actions; one on a row, or on the header, does not.
    void emptySpaceMenu_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("shown");
        QTest::newRow("below the rows") << "below" << true;
        QTest::newRow("on a row") << "row" << false;
        QTest::newRow("on the header") << "header" << false;
    }
    void emptySpaceMenu()
    {
        QFETCH(QString, where);
        QFETCH(bool, shown);
        int made = 0;
        m_table->setEmptyMenu({{QStringLiteral("New Folder"), [&made] { ++made; }},
                               {QStringLiteral("Refresh"), [] {}, QKeySequence(Qt::Key_F5)}});
        QWidget *target = m_table->viewport();
        QPoint at = belowRows();
        if (where == QStringLiteral("row")) {
            at = onRow(QStringLiteral("notes.txt"));
        } else if (where == QStringLiteral("header")) {
            target = header()->viewport();
            at = QPoint(20, header()->height() / 2);
        }
        clickInWindow(target, Qt::RightButton, {}, at);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!shown) {
            QVERIFY(!menu || !titles(menu).contains(QStringLiteral("New Folder")));
            if (where == QStringLiteral("row"))
                QCOMPARE(m_table->reached,
                         (QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::ContextMenu}));
            return;
        }
        QVERIFY(menu);
        QCOMPARE(titles(menu), (QStringList{"New Folder", "Refresh"}));
        // An entry's key shows beside it.
        QCOMPARE(menu->actions().first()->shortcut(), QKeySequence());
        QCOMPARE(menu->actions().last()->shortcut(), QKeySequence(Qt::Key_F5));
        // The row menu sees nothing of it.
        QVERIFY(m_table->reached.isEmpty());
        menu->actions().first()->trigger();
        QCOMPARE(made, 1);
    }

    // The content width of names counts the room of a compare mark; a title that is not a
    // column's has none; a list without rows wants nothing.
    void idealWidth()
    {
        const QString longest = QStringLiteral("a much longer file name than the others.txt");
        const std::optional<int> plain = m_table->idealWidth(QStringLiteral("Name"));
        QVERIFY(plain && *plain > 40);
        m_table->setMarks({{longest, ListCompare::Mark::Only}});
        QCOMPARE(m_table->idealWidth(QStringLiteral("Name")), *plain + 18);
        QCOMPARE(m_table->idealWidth(QStringLiteral("Kind")), std::nullopt);

        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        LocalBrowser browser(empty.path(), m_settings->defaults());
        FileListModel model(&browser);
        FileTable table(&model);
        QCOMPARE(table.idealWidth(QStringLiteral("Size")), 0);
    }

    // A table of many rows measures them off the main thread, in fonts made there: the same
    // widths as measured here, and the fit from the header's menu applies them once they are
    // in. Marks that change after the measuring are counted.
    void measuredOffThread()
    {
        const QStringList titles{"Name", "Size", "Modified", "Permissions", "Owner", "Group"};
        QList<std::optional<int>> here;
        for (const QString &title : titles)
            here.append(m_table->idealWidth(title));
        QVERIFY(*here.at(0) > 40);

        m_model->setBackgroundRows(0);
        QFuture<void> measuring = m_table->measureContents();
        QTRY_VERIFY(measuring.isFinished());
        // The continuation that keeps the widths runs on the main thread after.
        QCoreApplication::processEvents();
        QList<std::optional<int>> there;
        for (const QString &title : titles)
            there.append(m_table->idealWidth(title));
        QCOMPARE(there, here);
        QVERIFY(m_table->measureContents().isFinished());

        m_table->setMarks({{QStringLiteral("a much longer file name than the others.txt"),
                            ListCompare::Mark::Only}});
        QCOMPARE(m_table->idealWidth(QStringLiteral("Name")), *here.at(0) + 18);

        for (const int column : {FileListModel::NameColumn, FileListModel::SizeColumn})
            header()->resizeSection(column, 300);
        QSignalSpy fitted(ColumnFit::instance(), &ColumnFit::fitted);
        ColumnFit::fitContents(m_table->menuId());
        QTRY_COMPARE(fitted.size(), 1);
        QCOMPARE(fitted.first().first().toUuid(), m_table->menuId());
        // Fitted to what its cells and its header want, never below its least (the name
        // column fills the rest).
        QCOMPARE(
            header()->sectionSize(FileListModel::SizeColumn),
            std::max(std::max(*here.at(1), header()->sectionSizeHint(FileListModel::SizeColumn)) +
                         8,
                     m_table->leastWidth(FileListModel::SizeColumn)));
    }

    // The widest of many texts is the one that draws widest, whether the texts are Latin
    // (estimated first, then the widest laid out) or of scripts whose shaping changes their
    // width (laid out one by one).
    void widestText_data()
    {
        QTest::addColumn<QStringList>("texts");
        QStringList many;
        for (int i = 0; i < 500; ++i)
            many.append(QStringLiteral("file-%1.txt").arg(i * 7919 % 100000));
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("many alike") << many;
        QTest::newRow("kerned pairs")
            << (many + QStringList{QStringLiteral("AVAVAVAVAVAVAVAVAVAVAV"),
                                   QStringLiteral("WAWAWAWAWAWAWAWAWAWAWA"),
                                   QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiiiiiiiiii")});
        QTest::newRow("combining marks")
            << (many + QStringList{QString(QStringLiteral("e\u0301")).repeated(12)});
        QTest::newRow("joining script")
            << (many +
                QStringList{
                    QStringLiteral("\u0645\u0644\u0641 \u0639\u0631\u0628\u064a").repeated(3)});
    }
    void widestText()
    {
        QFETCH(QStringList, texts);
        const QFont font = m_table->font();
        const QFontMetricsF metrics(font, m_table);
        WidestText widest(font, m_table);
        int expected = 0;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const int room = int(i % 3) * 16;
            widest.add(texts.at(i), room);
            expected =
                std::max(expected, int(std::ceil(metrics.horizontalAdvance(texts.at(i)))) + room);
        }
        QCOMPARE(widest.widest(), expected);
    }
};

QTEST_MAIN(TestTableEvents)
#include "tst_tableevents.moc"
