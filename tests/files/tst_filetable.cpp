#include "TempSettings.h"
#include "files/FileColumns.h"
#include "files/FileListModel.h"
#include "files/LocalBrowser.h"
#include "files/ui/FileTable.h"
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

    // The columns fill the list: the name column takes what the others leave; narrower, it
    // gives way first, then the others in proportion to their widths, none below its least;
    // only below the least widths does the list scroll sideways. The stored widths are the
    // columns' own: never rewritten by a change of the list's width, and shown again once
    // there is room.
    void fillsTheWidth_data()
    {
        QTest::addColumn<int>("viewport");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("wide: the name column takes the spare")
            << 800 << QList<int>{560, 90, 150} << false;
        QTest::newRow("narrower: the name column gives way")
            << 400 << QList<int>{160, 90, 150} << false;
        QTest::newRow("narrower still: all give way") << 300 << QList<int>{100, 75, 125} << false;
        QTest::newRow("below the least widths: it scrolls")
            << 200 << QList<int>{100, 50, 70} << true;
    }
    void fillsTheWidth()
    {
        QFETCH(int, viewport);
        QFETCH(QList<int>, widths);
        QFETCH(bool, scrolls);
        // Past the first fit to the width.
        QCoreApplication::processEvents();
        FileColumns::Layout stored = FileColumns::defaultLayout();
        stored.widths = {{QStringLiteral("size"), 90}, {QStringLiteral("modified"), 150}};
        const QByteArray layout = FileColumns::encoded(stored);
        m_table->setColumns(layout);
        QSignalSpy saved(m_table.get(), &FileTable::columnsChanged);

        const auto shownAt = [&](int width) {
            m_table->setFixedWidth(width + 2 * m_table->frameWidth());
            return QTest::qWaitFor([&] { return m_table->viewport()->width() == width; },
                                   QuillmereTryMs);
        };
        QVERIFY(shownAt(viewport));
        QCOMPARE(shownWidths(), widths);
        if (scrolls)
            QTRY_VERIFY(m_table->horizontalScrollBar()->isVisible());
        else
            QTRY_VERIFY(!m_table->horizontalScrollBar()->isVisible());

        QVERIFY(shownAt(800));
        QCOMPARE(shownWidths(), (QList<int>{560, 90, 150}));
        QTRY_VERIFY(!m_table->horizontalScrollBar()->isVisible());
        QCOMPARE(saved.count(), 0);
        QCOMPARE(m_table->columns(), layout);
    }

    // Dragging a column's edge: the column after it gives or takes the difference, so the
    // edge follows the mouse and the name column keeps its width; the new widths are saved.
    void dragEdge()
    {
        QCoreApplication::processEvents();
        FileColumns::Layout stored = FileColumns::defaultLayout();
        stored.widths = {{QStringLiteral("size"), 90}, {QStringLiteral("modified"), 150}};
        m_table->setColumns(FileColumns::encoded(stored));
        m_table->setFixedWidth(600 + 2 * m_table->frameWidth());
        QTRY_COMPARE(m_table->viewport()->width(), 600);
        QCOMPARE(shownWidths(), (QList<int>{360, 90, 150}));

        QHeaderView *top = m_table->header();
        QWidget *handle = top->viewport();
        const int edge = top->sectionViewportPosition(FileListModel::SizeColumn) +
                         top->sectionSize(FileListModel::SizeColumn) - 1;
        const int y = top->height() / 2;
        const auto send = [handle](QEvent::Type type, const QPoint &at, Qt::MouseButtons held) {
            QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, held,
                              Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        };
        QSignalSpy saved(m_table.get(), &FileTable::columnsChanged);
        send(QEvent::MouseButtonPress, QPoint(edge, y), Qt::LeftButton);
        for (const int x : {10, 20, 30})
            send(QEvent::MouseMove, QPoint(edge + x, y), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPoint(edge + 30, y), Qt::NoButton);
        QCOMPARE(shownWidths(), (QList<int>{360, 120, 120}));
        QVERIFY(!saved.isEmpty());
        const FileColumns::Layout after = FileColumns::layout(saved.last().at(0).toByteArray());
        QCOMPARE(after.widths.value(QStringLiteral("size")), 120);
        QCOMPARE(after.widths.value(QStringLiteral("modified")), 120);
    }
};

QTEST_MAIN(TestFileTable)
#include "tst_filetable.moc"
