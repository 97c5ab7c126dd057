#include "TempSettings.h"
#include "files/FileColumns.h"
#include "files/FileListModel.h"
#include "files/FilesSettings.h"
#include "files/LocalBrowser.h"
#include "files/ui/FileTable.h"
#include "platform/Defaults.h"
#include "platform/NotificationHub.h"
#include "platform/Shortcuts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <numeric>

// The file table over a real local folder, offscreen: its keys, its header menu and the column
// layout it saves.
class TestFileTable : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<LocalBrowser> m_browser;
    std::unique_ptr<FileListModel> m_model;
    std::unique_ptr<FileTable> m_table;

    void select(const QString &id)
    {
        m_table->selectionModel()->select(m_model->indexOf(id),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    QStringList shownColumns() const
    {
        QStringList ids;
        for (int visual = 0; visual < m_table->header()->count(); ++visual) {
            const int logical = m_table->header()->logicalIndex(visual);
            if (!m_table->header()->isSectionHidden(logical))
                ids.append(FileColumns::ids().at(logical));
        }
        return ids;
    }

    // The widths of the shown columns, in the order they show.
    QList<int> shownWidths() const
    {
        QList<int> widths;
        for (int visual = 0; visual < m_table->header()->count(); ++visual) {
            const int logical = m_table->header()->logicalIndex(visual);
            if (!m_table->header()->isSectionHidden(logical))
                widths.append(m_table->header()->sectionSize(logical));
        }
        return widths;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("docs")));
        QFile notes(m_dir->filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        m_settings = std::make_unique<TempSettings>();
        m_browser = std::make_unique<LocalBrowser>(m_dir->path(), m_settings->defaults());
        m_model = std::make_unique<FileListModel>(m_browser.get());
        m_table = std::make_unique<FileTable>(m_model.get());
        m_table->resize(500, 300);
        m_table->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_table.get()));
        QTRY_COMPARE(m_model->rowCount(), 2);
        m_table->setFocus();
    }

    void cleanup()
    {
        m_table.reset();
        m_model.reset();
        m_browser.reset();
        m_settings.reset();
        m_dir.reset();
    }

    // Back and forward are the platform's keys; other modifiers, or a Delete with nothing
    // selected, go on to the table.
    void keys_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("effect");
        QTest::newRow("back") << "" << int(Qt::Key_Left) << int(Qt::AltModifier) << "back";
        QTest::newRow("forward") << "" << int(Qt::Key_Right) << int(Qt::AltModifier) << "forward";
        QTest::newRow("shift is not back")
            << "" << int(Qt::Key_Left) << int(Qt::AltModifier | Qt::ShiftModifier) << "";
        QTest::newRow("delete") << "notes.txt" << int(Qt::Key_Delete) << 0 << "delete";
        QTest::newRow("backspace") << "notes.txt" << int(Qt::Key_Backspace) << 0 << "delete";
        QTest::newRow("delete, nothing selected") << "" << int(Qt::Key_Delete) << 0 << "";
        QTest::newRow("space") << "docs" << int(Qt::Key_Space) << 0 << "preview";
    }
    void keys()
    {
        QFETCH(QString, selected);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, effect);
        if (!selected.isEmpty())
            select(selected);
        QSignalSpy go(m_table.get(), &FileTable::go);
        QSignalSpy deleted(m_table.get(), &FileTable::deleteRows);
        QSignalSpy previewed(m_table.get(), &FileTable::previewRows);
        QTest::keyClick(m_table.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QStringList effects;
        for (const QList<QVariant> &call : std::as_const(go))
            effects.append(call.at(0).toBool() ? QStringLiteral("back")
                                               : QStringLiteral("forward"));
        for (const QList<QVariant> &call : std::as_const(deleted)) {
            QCOMPARE(call.at(0).value<QSet<QString>>(), QSet<QString>{selected});
            effects.append(QStringLiteral("delete"));
        }
        if (!previewed.isEmpty())
            effects.append(QStringLiteral("preview"));
        QCOMPARE(effects.join(QLatin1Char(',')), effect);
    }

    // A new user sees Name, Size and Modified; the header menu shows and hides the others,
    // and each change is saved, reading back the same.
    void headerMenuColumns()
    {
        QCOMPARE(shownColumns(), (QStringList{"name", "size", "modified"}));
        QSignalSpy saved(m_table.get(), &FileTable::columnsChanged);
        QMenu *menu = m_table->headerMenu();
        Q_EMIT menu->aboutToShow();
        QStringList titles;
        QAction *permissions = nullptr;
        for (QAction *action : menu->actions()) {
            // The column entries; the fit commands follow them.
            if (!action->isCheckable())
                continue;
            titles.append(action->text());
            if (action->text() == QStringLiteral("Permissions"))
                permissions = action;
        }
        QCOMPARE(titles, (QStringList{"Size", "Modified", "Permissions", "Owner", "Group"}));
        QVERIFY(permissions && !permissions->isChecked());
        permissions->trigger();
        QCOMPARE(shownColumns(), (QStringList{"name", "size", "modified", "permissions"}));
        // The name column makes room for it, and takes the room back once it is hidden.
        const auto total = [this] {
            const QList<int> widths = shownWidths();
            return std::accumulate(widths.begin(), widths.end(), 0);
        };
        QCOMPARE(total(), m_table->viewport()->width());
        QCOMPARE(m_table->header()->length(), m_table->viewport()->width());
        QVERIFY(!saved.isEmpty());
        const QByteArray layout = saved.last().at(0).toByteArray();
        QVERIFY(FileColumns::permissions(layout));

        // Moved and read back by another table.
        m_table->header()->moveSection(1, 0);
        const QByteArray moved = m_table->columns();
        FileTable other(m_model.get());
        other.setColumns(moved);
        QCOMPARE(other.header()->logicalIndex(0), int(FileListModel::SizeColumn));
        QVERIFY(!other.header()->isSectionHidden(FileListModel::PermissionsColumn));

        permissions->trigger();
        QVERIFY(!FileColumns::permissions(m_table->columns()));
        QCOMPARE(shownColumns(), (QStringList{"size", "name", "modified"}));
        QCOMPARE(total(), m_table->viewport()->width());
        QCOMPARE(m_table->header()->length(), m_table->viewport()->width());
    }

    // Stores own widths for size and modified, as the user left them, and shows them.
    QByteArray storeWidths(int size, int modified)
    {
        FileColumns::Layout stored = FileColumns::defaultLayout();
        stored.widths = {{QStringLiteral("size"), size}, {QStringLiteral("modified"), modified}};
        const QByteArray layout = FileColumns::encoded(stored);
        m_table->setColumns(layout);
        return layout;
    }

    bool shownAt(int width)
    {
        m_table->setFixedWidth(width + 2 * m_table->frameWidth());
        return QTest::qWaitFor([&] { return m_table->viewport()->width() == width; },
                               QuillmereTryMs);
    }

    // Size and modified at their least widths, and the name column at its own, 100.
    int leastTotal() const
    {
        return 100 + m_table->leastWidth(FileListModel::SizeColumn) +
               m_table->leastWidth(FileListModel::ModifiedColumn);
    }

    // The columns fill the list: the name column takes what the others leave; narrower, it
    // gives way first, then the others in proportion to their widths, none below its least;
    // only below the least widths does the list scroll sideways. The stored widths are the
    // columns' own: never rewritten by a change of the list's width, and shown again once
    // there is room.
    void fillsTheWidth_data()
    {
        QTest::addColumn<QString>("narrowed");
        QTest::newRow("wide: the name column takes the spare") << "wide";
        QTest::newRow("narrower: the name column gives way") << "name";
        QTest::newRow("narrower still: all give way") << "all";
        QTest::newRow("below the least widths: it scrolls") << "scrolls";
    }
    void fillsTheWidth()
    {
        QFETCH(QString, narrowed);
        // Past the first fit to the width.
        QCoreApplication::processEvents();
        const int leastSize = m_table->leastWidth(FileListModel::SizeColumn);
        const int leastModified = m_table->leastWidth(FileListModel::ModifiedColumn);
        const int size = leastSize + 40;
        const int modified = leastModified + 60;
        const QByteArray layout = storeWidths(size, modified);
        QSignalSpy saved(m_table.get(), &FileTable::columnsChanged);

        const int own = 100 + size + modified;
        QHash<QString, int> viewports{{QStringLiteral("wide"), own + 300},
                                      {QStringLiteral("name"), own + 50},
                                      {QStringLiteral("all"), leastTotal() + 50},
                                      {QStringLiteral("scrolls"), leastTotal() - 40}};
        const int viewport = viewports.value(narrowed);
        QVERIFY(shownAt(viewport));
        const QList<int> widths = shownWidths();
        if (narrowed == QStringLiteral("wide") || narrowed == QStringLiteral("name")) {
            QCOMPARE(widths, (QList<int>{viewport - size - modified, size, modified}));
        } else if (narrowed == QStringLiteral("all")) {
            // What rounding down leaves goes to the name column: less than a pixel a column.
            QVERIFY(widths.at(0) >= 100 && widths.at(0) < 102);
            QCOMPARE(widths.at(0) + widths.at(1) + widths.at(2), viewport);
            QVERIFY(widths.at(1) >= leastSize && widths.at(1) < size);
            QVERIFY(widths.at(2) >= leastModified && widths.at(2) < modified);
        } else {
            QCOMPARE(widths, (QList<int>{100, leastSize, leastModified}));
        }
        if (narrowed == QStringLiteral("scrolls"))
            QTRY_VERIFY(m_table->horizontalScrollBar()->isVisible());
        else
            QTRY_VERIFY(!m_table->horizontalScrollBar()->isVisible());

        QVERIFY(shownAt(own + 300));
        QCOMPARE(shownWidths(), (QList<int>{400, size, modified}));
        QTRY_VERIFY(!m_table->horizontalScrollBar()->isVisible());
        QCOMPARE(saved.count(), 0);
        QCOMPARE(m_table->columns(), layout);
    }

    // A drag on a column's edge: the header's mouse as the window system brings it.
    void dragEdgeBy(int column, int by)
    {
        QHeaderView *top = m_table->header();
        QWidget *handle = top->viewport();
        const int edge = top->sectionViewportPosition(column) + top->sectionSize(column) - 1;
        const int y = top->height() / 2;
        const auto send = [handle](QEvent::Type type, const QPoint &at, Qt::MouseButtons held) {
            QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, held,
                              Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, QPoint(edge, y), Qt::LeftButton);
        for (int step = 1; step <= 3; ++step)
            send(QEvent::MouseMove, QPoint(edge + by * step / 3, y), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPoint(edge + by, y), Qt::NoButton);
    }

    // Dragging a column's edge: the column after it gives or takes the difference, so the
    // edge follows the mouse and the name column keeps its width; the new widths are saved.
    void dragEdge()
    {
        QCoreApplication::processEvents();
        const int size = m_table->leastWidth(FileListModel::SizeColumn) + 13;
        const int modified = m_table->leastWidth(FileListModel::ModifiedColumn) + 60;
        storeWidths(size, modified);
        const int viewport = 100 + size + modified + 260;
        QVERIFY(shownAt(viewport));
        QCOMPARE(shownWidths(), (QList<int>{360, size, modified}));

        QSignalSpy saved(m_table.get(), &FileTable::columnsChanged);
        dragEdgeBy(FileListModel::SizeColumn, 30);
        QCOMPARE(shownWidths(), (QList<int>{360, size + 30, modified - 30}));
        QVERIFY(!saved.isEmpty());
        const FileColumns::Layout after = FileColumns::layout(saved.last().at(0).toByteArray());
        QCOMPARE(after.widths.value(QStringLiteral("size")), size + 30);
        QCOMPARE(after.widths.value(QStringLiteral("modified")), modified - 30);
    }

    // In a list too narrow for the columns' own widths, a drag moves their own widths by the
    // distance dragged: what is saved are never the widths the narrow list squeezed them to,
    // which would come back as the user's choice in every wider list.
    void dragInNarrowList()
    {
        QCoreApplication::processEvents();
        const int size = m_table->leastWidth(FileListModel::SizeColumn) + 100;
        const int modified = m_table->leastWidth(FileListModel::ModifiedColumn) + 100;
        storeWidths(size, modified);
        QVERIFY(shownAt(leastTotal() + 60));
        QVERIFY(shownWidths().at(1) < size);

        QSignalSpy saved(m_table.get(), &FileTable::columnsChanged);
        dragEdgeBy(FileListModel::SizeColumn, 12);
        QVERIFY(!saved.isEmpty());
        const FileColumns::Layout after = FileColumns::layout(saved.last().at(0).toByteArray());
        QCOMPARE(after.widths.value(QStringLiteral("size")), size + 12);
        QCOMPARE(after.widths.value(QStringLiteral("modified")), modified - 12);

        QVERIFY(shownAt(100 + size + modified + 200));
        QCOMPARE(shownWidths(), (QList<int>{300, size + 12, modified - 12}));
    }

    // The first fit, with a long name in the folder, in a list of any width: Size and
    // Modified keep the width their texts need and the name column takes the rest (its long
    // name cut in the middle); the widths saved are the same whatever the list's width, so
    // that no narrow or wide window's share comes back as the columns' own.
    void firstFitKeepsSizeAndDateWhole_data()
    {
        QTest::addColumn<int>("viewport");
        QTest::newRow("narrow") << 330;
        QTest::newRow("middle") << 700;
        QTest::newRow("wide") << 1500;
    }
    void firstFitKeepsSizeAndDateWhole()
    {
        QFETCH(int, viewport);
        const QString longName = QStringLiteral("changelog-with-a-rather-long-descriptive-name-") +
                                 QString(120, 'x') + QStringLiteral(".txt");
        QFile file(m_dir->filePath(longName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("twenty-six bytes of text.\n"), 26);
        file.close();
        FileTable table(m_model.get());
        QSignalSpy saved(&table, &FileTable::columnsChanged);
        table.setFixedSize(viewport + 2 * table.frameWidth(), 300);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QTRY_COMPARE(m_model->rowCount(), 3);
        QTRY_VERIFY(!saved.isEmpty());

        QHeaderView *top = table.header();
        const int margin =
            table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
        for (int row = 0; row < m_model->rowCount(); ++row) {
            for (const int column : {FileListModel::SizeColumn, FileListModel::ModifiedColumn}) {
                const QString text = m_model->index(row, column).data().toString();
                QVERIFY2(top->sectionSize(column) >=
                             table.fontMetrics().horizontalAdvance(text) + 2 * margin,
                         qPrintable(text));
            }
        }
        const QList<int> shown{top->sectionSize(FileListModel::NameColumn),
                               top->sectionSize(FileListModel::SizeColumn),
                               top->sectionSize(FileListModel::ModifiedColumn)};
        QCOMPARE(shown.at(0), std::max(100, viewport - shown.at(1) - shown.at(2)));
        const FileColumns::Layout layout = FileColumns::layout(table.columns());
        QCOMPARE(layout.widths.value(QStringLiteral("size")),
                 table.leastWidth(FileListModel::SizeColumn));
        QCOMPARE(layout.widths.value(QStringLiteral("modified")),
                 table.leastWidth(FileListModel::ModifiedColumn));
    }

    // Name filters typed into a large list, one after the other: rows hidden here and there,
    // every other one, all of them, and all back again. Whichever way the list takes the new
    // rows, the table shows exactly the rows that stay, in order, the selected ones that stay
    // selected, the current row current and the open folder open.
    void nameFiltersTyped_data()
    {
        QTest::addColumn<QStringList>("typed");
        // Lists of at least this many rows change off the main thread.
        QTest::addColumn<int>("background");
        QTest::newRow("a few hidden") << QStringList{QStringLiteral("f000*")} << 0;
        QTest::newRow("every other hidden") << QStringList{QStringLiteral("*.log")} << 0;
        QTest::newRow("every other, then a few")
            << QStringList{QStringLiteral("*.log"), QStringLiteral("f000*")} << 0;
        QTest::newRow("all hidden, then none")
            << QStringList{QStringLiteral("*"), QStringLiteral("*.l")} << 0;
        QTest::newRow("all hidden, then every other")
            << QStringList{QStringLiteral("*"), QStringLiteral("*.log")} << 0;
        // The list left is a small one.
        QTest::newRow("large to small: every other hidden")
            << QStringList{QStringLiteral("*.txt")} << 300;
        QTest::newRow("large to small: all hidden, then none")
            << QStringList{QStringLiteral("*"), QStringLiteral("*.l")} << 300;
    }
    void nameFiltersTyped()
    {
        QFETCH(QStringList, typed);
        QFETCH(int, background);
        constexpr int Files = 400;
        QStringList names;
        for (int i = 0; i < Files; ++i) {
            const QString name = QStringLiteral("f%1.%2")
                                     .arg(i, 4, 10, QLatin1Char('0'))
                                     .arg(i % 2 ? QStringLiteral("log") : QStringLiteral("txt"));
            QFile file(m_dir->filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            names.append(name);
        }
        for (const QString &inner : {QStringLiteral("inner.log"), QStringLiteral("inner.txt")}) {
            QFile file(m_dir->filePath(QStringLiteral("docs/") + inner));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Changes computed off the main thread, as those of a large folder.
        m_model->setBackgroundRows(background);
        m_browser->reload();
        QTRY_COMPARE(m_model->rowCount(), Files + 2);
        m_model->setExpanded(m_model->indexOf(QStringLiteral("docs")), true);
        QTRY_COMPARE(m_model->rowCount(m_model->indexOf(QStringLiteral("docs"))), 2);
        QTRY_VERIFY(m_table->isExpanded(m_model->indexOf(QStringLiteral("docs"))));
        const QSet<QString> chosen{QStringLiteral("f0010.txt"), QStringLiteral("f0011.log"),
                                   QStringLiteral("f0301.log"), QStringLiteral("notes.txt"),
                                   QStringLiteral("docs/inner.txt")};
        for (const QString &id : chosen)
            select(id);
        const QString current = QStringLiteral("f0200.txt");
        m_table->selectionModel()->setCurrentIndex(m_model->indexOf(current),
                                                   QItemSelectionModel::NoUpdate);
        QCOMPARE(m_table->selectedIds(), chosen);

        Defaults &settings = m_settings->defaults();
        settings.set(Settings::FilesHideFiltered, true);
        QSet<QString> stillSelected = chosen;
        bool stillCurrent = true;
        for (const QString &filter : std::as_const(typed)) {
            settings.set(Settings::FilesFilters, filter);
            NotificationHub::instance().postNameFiltersChanged();
            const auto hidden = [&filter](const QString &name) {
                return QDir::match(filter, name);
            };
            // What should show: the folder and its rows, then the files, by name.
            QStringList wanted;
            if (!hidden(QStringLiteral("docs"))) {
                wanted.append(QStringLiteral("docs"));
                for (const QString &inner :
                     {QStringLiteral("inner.log"), QStringLiteral("inner.txt")}) {
                    if (!hidden(inner))
                        wanted.append(QStringLiteral("docs/") + inner);
                }
            }
            for (const QString &name : std::as_const(names)) {
                if (!hidden(name))
                    wanted.append(name);
            }
            if (!hidden(QStringLiteral("notes.txt")))
                wanted.append(QStringLiteral("notes.txt"));
            for (const QString &id : chosen) {
                if (!wanted.contains(id))
                    stillSelected.remove(id);
            }
            stillCurrent = stillCurrent && wanted.contains(current);
            // The list first (a folder's rows may come a turn after the folder's).
            const auto listed = [this] {
                QStringList ids;
                for (const RemoteFile &row : m_model->rows())
                    ids.append(row.id());
                return ids;
            };
            QTRY_VERIFY(!m_model->isUpdating() && listed() == wanted);

            // The rows the table lays out, walked as the keyboard walks them.
            QStringList shown;
            for (QModelIndex row = m_table->model()->index(0, 0); row.isValid();
                 row = m_table->indexBelow(row))
                shown.append(row.data(FileListModel::IdRole).toString());
            QCOMPARE(shown, wanted);
            QCOMPARE(m_table->selectedIds(), stillSelected);
            QCOMPARE(m_table->currentIndex().data(FileListModel::IdRole).toString(),
                     stillCurrent ? current : QString());
            const QModelIndex docs = m_model->indexOf(QStringLiteral("docs"));
            QCOMPARE(m_table->isExpanded(docs), docs.isValid() && m_model->isExpanded(docs));
        }
    }
};

QTEST_MAIN(TestFileTable)
#include "tst_filetable.moc"
