#include "AwaitTask.h"
#include "BusyPool.h"
#include "ModelRows.h"
#include "ModelSignals.h"
#include "ProcessRun.h"
#include "SshdFixture.h"
#include "TempSettings.h"
#include "files/FileBrowser.h"
#include "files/FileListModel.h"
#include "files/FilesSettings.h"
#include "files/ServerChanges.h"
#include "platform/Defaults.h"
#include "platform/NotificationHub.h"
#include "platform/OpenSSH.h"
#include "platform/Shell.h"
#include "remote/ReadingPool.h"
#include "remote/ServerSession.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <memory>

// The file list's model over a real browser on the fixture's sshd: the rows of a folder,
// expanded folders as branches, hidden files, folders first, the filter and the sort; every
// change of the listing or of those inputs changes the rows it concerns and no others, and
// selected and expanded rows stay so. Always checked by the model tester.
class TestFileListModel : public QObject {
    Q_OBJECT
    SshdFixture m_sshd;
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<FileBrowser> m_browser;
    std::unique_ptr<FileListModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    QString m_work;

    Defaults &settings() { return m_settings->defaults(); }

    QStringList names(const QModelIndex &parent = {}) const { return rowNames(*m_model, parent); }

    QString cell(const QString &id, int column) const { return rowCell(*m_model, id, column); }

    void select(const QStringList &ids)
    {
        for (const QString &id : ids) {
            const QModelIndex index = m_model->indexOf(id);
            if (index.isValid())
                m_model->selectionModel()->select(index, QItemSelectionModel::Select |
                                                             QItemSelectionModel::Rows);
        }
    }

    // The selected rows' identifiers in outline order.
    QStringList selected() const
    {
        QStringList ids;
        for (const RemoteFile &row : m_model->rows()) {
            if (m_model->selectionModel()->isRowSelected(m_model->indexOf(row.id()).row(),
                                                         m_model->indexOf(row.id()).parent()))
                ids.append(row.id());
        }
        return ids;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        m_work = m_sshd.workDir() + QStringLiteral("/model");
    }

    void init()
    {
        m_sshd.usePrograms();
        OpenSSH::setAskpass(QStringLiteral("/bin/false"));
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        const QString script =
            QStringLiteral("rm -rf %1 && mkdir -p %1/sub/deeper && cd %1 && printf abc > a.txt && "
                           "head -c 2500 /dev/zero > big.bin && touch .dot Zed && "
                           "echo x > sub/inner.txt && ln -s sub tosub && ln -s a.txt toa && "
                           // Dates of another minute than the test's own: a change shows.
                           "touch -h -d '2020-01-02 03:04' * .dot sub sub/*")
                .arg(Shell::quoted(m_work));
        QCOMPARE(m_sshd.asTestUser(script).exitCode, 0);
        // Through the fixture's master: no case here tests a login of its own.
        const QString socket = m_sshd.sharedSocket();
        QVERIFY2(!socket.isEmpty(), qPrintable(m_sshd.error()));
        m_browser = std::make_unique<FileBrowser>(
            std::make_unique<ServerSession>(m_sshd.server(QStringLiteral("Fixture")), socket,
                                            settings()),
            settings(), BrowserServices());
        m_model = std::make_unique<FileListModel>(m_browser.get());
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        const QString work = m_work;
        awaitTask(m_browser->start([work]() -> std::optional<QString> { return work; }));
        QCOMPARE(m_browser->path(), m_work);
        QTRY_COMPARE(m_model->rowCount(), 6);
    }

    void cleanup()
    {
        m_tester.reset();
        m_model.reset();
        if (m_browser)
            awaitTask(m_browser->close());
        m_browser.reset();
        m_settings.reset();
    }

    void rowsOfAFolder()
    {
        // Folders and links to folders first, then the rest by name; the dot file hidden.
        QCOMPARE(names(), (QStringList{QStringLiteral("sub"), QStringLiteral("tosub"),
                                       QStringLiteral("Zed"), QStringLiteral("a.txt"),
                                       QStringLiteral("big.bin"), QStringLiteral("toa")}));
        QCOMPARE(cell(QStringLiteral("a.txt"), FileListModel::SizeColumn),
                 QStringLiteral("3 bytes"));
        QCOMPARE(cell(QStringLiteral("big.bin"), FileListModel::SizeColumn),
                 FileListModel::sizeText(2500));
        QCOMPARE(cell(QStringLiteral("sub"), FileListModel::SizeColumn), QString());
        QCOMPARE(cell(QStringLiteral("sub"), FileListModel::PermissionsColumn).size(), 9);
        QCOMPARE(cell(QStringLiteral("a.txt"), FileListModel::OwnerColumn),
                 m_model->file(m_model->indexOf(QStringLiteral("a.txt"))).owner);
        QCOMPARE(m_model->headerData(FileListModel::ModifiedColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Modified"));
        QVERIFY(!cell(QStringLiteral("a.txt"), FileListModel::ModifiedColumn).isEmpty());
        // Folders can be expanded before their rows are there; files can't.
        QVERIFY(m_model->hasChildren(m_model->indexOf(QStringLiteral("sub"))));
        QVERIFY(m_model->hasChildren(m_model->indexOf(QStringLiteral("tosub"))));
        QVERIFY(!m_model->hasChildren(m_model->indexOf(QStringLiteral("toa"))));
        QCOMPARE(m_model->rowCount(m_model->indexOf(QStringLiteral("sub"))), 0);
        // Views are told which rows can never hold any.
        const auto never = [this](const QString &id) {
            return m_model->flags(m_model->indexOf(id)).testFlag(Qt::ItemNeverHasChildren);
        };
        QVERIFY(never(QStringLiteral("a.txt")));
        QVERIFY(never(QStringLiteral("toa")));
        QVERIFY(!never(QStringLiteral("sub")));
        QVERIFY(!never(QStringLiteral("tosub")));
    }

    // An expanded folder holds its rows as a branch; collapsing takes them away.
    void expandedFolders()
    {
        m_browser->toggle(m_model->file(m_model->indexOf(QStringLiteral("sub"))));
        QTRY_COMPARE(m_model->rowCount(m_model->indexOf(QStringLiteral("sub"))), 2);
        const QModelIndex sub = m_model->indexOf(QStringLiteral("sub"));
        QCOMPARE(names(sub), (QStringList{QStringLiteral("deeper"), QStringLiteral("inner.txt")}));
        const QModelIndex inner = m_model->indexOf(QStringLiteral("sub/inner.txt"));
        QCOMPARE(inner.parent(), sub);
        QCOMPARE(m_model->file(inner).parent, QStringLiteral("sub"));

        m_browser->toggle(m_model->file(m_model->indexOf(QStringLiteral("sub/deeper"))));
        QTRY_VERIFY(m_browser->opened().contains(QStringLiteral("sub/deeper")));
        QTRY_COMPARE(m_model->indexOf(QStringLiteral("sub/deeper")).parent(),
                     m_model->indexOf(QStringLiteral("sub")));

        m_browser->toggle(m_model->file(m_model->indexOf(QStringLiteral("sub"))));
        QTRY_COMPARE(m_model->rowCount(m_model->indexOf(QStringLiteral("sub"))), 0);
        QVERIFY(!m_model->indexOf(QStringLiteral("sub/inner.txt")).isValid());
    }

    // Hidden files, folders first, the filter and the sort are the model's inputs.
    void inputsFilterAndSort_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("foldersFirst");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("hidden shown")
            << true << true << QString() << 0 << int(Qt::AscendingOrder)
            << QStringList{"sub", "tosub", ".dot", "Zed", "a.txt", "big.bin", "toa"};
        QTest::newRow("folders not first")
            << false << false << QString() << 0 << int(Qt::AscendingOrder)
            << QStringList{"Zed", "a.txt", "big.bin", "sub", "toa", "tosub"};
        QTest::newRow("filter ignores case")
            << false << false << QStringLiteral("T") << 0 << int(Qt::AscendingOrder)
            << QStringList{"a.txt", "toa", "tosub"};
        QTest::newRow("largest first")
            << false << false << QString() << int(FileListModel::SizeColumn)
            << int(Qt::DescendingOrder)
            << QStringList{"sub", "big.bin", "toa", "a.txt", "tosub", "Zed"};
        // All rows have one owner: the earlier key, name, breaks the ties.
        QTest::newRow("owner, then name")
            << false << false << QString() << int(FileListModel::OwnerColumn)
            << int(Qt::DescendingOrder)
            << QStringList{"Zed", "a.txt", "big.bin", "sub", "toa", "tosub"};
    }
    void inputsFilterAndSort()
    {
        QFETCH(bool, hidden);
        QFETCH(bool, foldersFirst);
        QFETCH(QString, filter);
        QFETCH(int, sortColumn);
        QFETCH(int, order);
        QFETCH(QStringList, names);
        m_model->setShowHidden(hidden);
        m_model->setFoldersFirst(foldersFirst);
        m_model->setFilter(filter);
        m_model->sort(sortColumn, Qt::SortOrder(order));
        QTRY_COMPARE(this->names(), names);
    }

    // Each input changes the rows it concerns in place: the view keeps its rows, their
    // selection and their expansion.
    void inputsChangeRowsInPlace_data()
    {
        QTest::addColumn<int>("input");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("layouts");
        QTest::newRow("hidden files shown")
            << 0 << QStringList{"sub", "tosub", ".dot", "Zed", "a.txt", "big.bin", "toa"} << 1 << 0
            << 0;
        QTest::newRow("folders not first")
            << 1 << QStringList{"Zed", "a.txt", "big.bin", "sub", "toa", "tosub"} << 0 << 0 << 1;
        QTest::newRow("filter") << 2 << QStringList{"tosub", "a.txt", "toa"} << 0 << 3 << 0;
        QTest::newRow("largest first")
            << 3 << QStringList{"sub", "tosub", "big.bin", "toa", "a.txt", "Zed"} << 0 << 0 << 1;
    }
    void inputsChangeRowsInPlace()
    {
        QFETCH(int, input);
        QFETCH(QStringList, names);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        QFETCH(int, layouts);
        select({QStringLiteral("toa")});
        const ModelSignals counted(*m_model);
        switch (input) {
        case 0:
            m_model->setShowHidden(true);
            break;
        case 1:
            m_model->setFoldersFirst(false);
            break;
        case 2:
            m_model->setFilter(QStringLiteral("T"));
            break;
        default:
            m_model->sort(FileListModel::SizeColumn, Qt::DescendingOrder);
        }
        QCOMPARE(this->names(), names);
        QCOMPARE(counted.resets, 0);
        QCOMPARE(counted.inserted, inserted);
        QCOMPARE(counted.removed, removed);
        QCOMPARE(counted.layouts, layouts);
        QCOMPARE(counted.changed, 0);
        QCOMPARE(selected(), QStringList{QStringLiteral("toa")});
    }

    // A rename takes the old row away and brings the new one in, and changes nothing else
    // but the date of the folder it happened in.
    void renameUpdatesOneRow_data()
    {
        QTest::addColumn<QString>("expanded");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("renamed");
        QTest::addColumn<int>("changed");
        QTest::newRow("same place") << QString() << "a.txt"
                                    << "a2.txt"
                                    << "a2.txt" << 0;
        QTest::newRow("another place") << QString() << "a.txt"
                                       << "zz.txt"
                                       << "zz.txt" << 0;
        QTest::newRow("inside an expanded folder") << "sub"
                                                   << "sub/inner.txt"
                                                   << "zz.txt"
                                                   << "sub/zz.txt" << 1;
    }
    void renameUpdatesOneRow()
    {
        QFETCH(QString, expanded);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, renamed);
        QFETCH(int, changed);
        if (!expanded.isEmpty()) {
            m_model->setExpanded(m_model->indexOf(expanded), true);
            QTRY_COMPARE(m_model->rowCount(m_model->indexOf(expanded)), 2);
        }
        select({QStringLiteral("big.bin"), QStringLiteral("sub/deeper")});
        const QStringList before = selected();
        const int rows = m_model->rows().size();
        const ModelSignals counted(*m_model);
        awaitTask(ServerChanges(*m_browser).rename(m_model->file(m_model->indexOf(from)), to));
        QTRY_VERIFY(m_model->indexOf(renamed).isValid());
        QVERIFY(!m_model->indexOf(from).isValid());
        QCOMPARE(m_model->rows().size(), rows);
        QCOMPARE(counted.resets, 0);
        QCOMPARE(counted.layouts, 0);
        QCOMPARE(counted.removed, 1);
        QCOMPARE(counted.inserted, 1);
        QCOMPARE(counted.changed, changed);
        QCOMPARE(selected(), before);
        if (!expanded.isEmpty())
            QVERIFY(m_model->isExpanded(m_model->indexOf(expanded)));
    }

    // Changes on the server while folders are expanded, two levels deep: the rows change in
    // place, the selected rows stay selected and the expanded ones expanded.
    void changesWhileExpanded()
    {
        QSignalSpy expansion(m_model.get(), &FileListModel::expansionChanged);
        m_model->setExpanded(m_model->indexOf(QStringLiteral("sub")), true);
        QTRY_VERIFY(m_model->indexOf(QStringLiteral("sub/deeper")).isValid());
        m_model->setExpanded(m_model->indexOf(QStringLiteral("sub/deeper")), true);
        QTRY_VERIFY(m_model->isExpanded(m_model->indexOf(QStringLiteral("sub/deeper"))));
        QCOMPARE(expansion.size(), 2);
        select({QStringLiteral("Zed"), QStringLiteral("sub/inner.txt")});

        const ModelSignals counted(*m_model);
        const QString script =
            QStringLiteral("cd %1 && touch new.txt sub/deeper/x sub/deeper/y && rm big.bin")
                .arg(Shell::quoted(m_work));
        QCOMPARE(m_sshd.asTestUser(script).exitCode, 0);
        m_browser->refresh();
        QTRY_VERIFY(m_model->indexOf(QStringLiteral("sub/deeper/y")).isValid());
        QTRY_VERIFY(!m_browser->loading());
        QCOMPARE(names(), (QStringList{"sub", "tosub", "Zed", "a.txt", "new.txt", "toa"}));
        QCOMPARE(names(m_model->indexOf(QStringLiteral("sub/deeper"))), (QStringList{"x", "y"}));
        QCOMPARE(counted.resets, 0);
        QCOMPARE(counted.layouts, 0);
        QCOMPARE(counted.removed, 1);
        QCOMPARE(counted.inserted, 3);
        QCOMPARE(selected(), (QStringList{"sub/inner.txt", "Zed"}));
        QVERIFY(m_model->isExpanded(m_model->indexOf(QStringLiteral("sub"))));
        QVERIFY(m_model->isExpanded(m_model->indexOf(QStringLiteral("sub/deeper"))));

        // Collapsed at the source: the rows go, and the view is told.
        expansion.clear();
        m_model->setExpanded(m_model->indexOf(QStringLiteral("sub")), false);
        QTRY_COMPARE(m_model->rowCount(m_model->indexOf(QStringLiteral("sub"))), 0);
        QCOMPARE(expansion.size(), 1);
        QCOMPARE(expansion.at(0).at(0).value<QModelIndex>(), m_model->indexOf("sub"));
        QCOMPARE(expansion.at(0).at(1).toBool(), false);
        QCOMPARE(selected(), QStringList{QStringLiteral("Zed")});
    }

    // A large folder's rows are computed off the main thread; of changes made quickly one
    // after the other, only the last one's rows ever show.
    void latestComputationWins()
    {
        m_model->setBackgroundRows(0);
        QStringList seen;
        const auto look = [this, &seen] { seen.append(names().join(QLatin1Char(','))); };
        connect(m_model.get(), &QAbstractItemModel::rowsRemoved, this, look);
        connect(m_model.get(), &QAbstractItemModel::layoutChanged, this, look);
        connect(m_model.get(), &QAbstractItemModel::modelReset, this, look);
        BusyPool held(readingPool());
        m_model->setFilter(QStringLiteral("T"));
        QVERIFY(m_model->isUpdating());
        // Not there yet: the main thread only started the computation.
        QCOMPARE(names().size(), 6);
        m_model->sort(FileListModel::SizeColumn, Qt::DescendingOrder);
        m_model->setFilter(QStringLiteral("a"));
        held.release();
        QTRY_VERIFY(!m_model->isUpdating());
        disconnect(m_model.get(), nullptr, this, nullptr);
        QCOMPARE(names(), (QStringList{"toa", "a.txt"}));
        // The rows of the first two never showed.
        QVERIFY2(!seen.contains(QStringLiteral("tosub,a.txt,toa")), qPrintable(seen.join('|')));
        QVERIFY2(!seen.contains(QStringLiteral("tosub,toa,a.txt")), qPrintable(seen.join('|')));
    }

    // update() computes at once, outdating a computation still running.
    void updateComputesAtOnce()
    {
        m_model->setBackgroundRows(0);
        BusyPool held(readingPool());
        m_model->setFilter(QStringLiteral("T"));
        QVERIFY(m_model->isUpdating());
        m_model->update();
        QVERIFY(!m_model->isUpdating());
        QCOMPARE(names(), (QStringList{"tosub", "a.txt", "toa"}));
        const ModelSignals counted(*m_model);
        m_model->setFilter(QString());
        m_model->update();
        QCOMPARE(names().size(), 6);
        held.release();
        readingPool().waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(names().size(), 6);
        QCOMPARE(counted.inserted, 3);
        QCOMPARE(counted.removed + counted.layouts + counted.resets, 0);
    }

    // A model that goes while its rows are being computed is not reached by them.
    void modelGoneWhileComputing_data()
    {
        QTest::addColumn<bool>("newFolder");
        QTest::newRow("same folder") << false;
        QTest::newRow("another folder") << true;
    }
    void modelGoneWhileComputing()
    {
        QFETCH(bool, newFolder);
        m_model->setBackgroundRows(0);
        if (newFolder) {
            QCOMPARE(awaitTask(m_browser->open(m_work + QStringLiteral("/sub"), false, true)),
                     true);
        }
        BusyPool held(readingPool());
        if (newFolder)
            QCoreApplication::processEvents();
        else
            m_model->setFilter(QStringLiteral("T"));
        QVERIFY(m_model->isUpdating());
        m_tester.reset();
        m_model.reset();
        held.release();
        readingPool().waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(m_browser->listing().rows.size() > 0);
    }

    // A large folder changes off the main thread: a listing that changed changes the rows in
    // place, as in a small one; another order or filter swaps in a new tree at once. Either
    // way the selected rows that stay shown stay selected, the current row stays current and
    // the expanded folders expanded.
    void largeUpdate_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("resets");
        QTest::addColumn<QStringList>("selected");
        const QStringList all{"n00010", "n00011-b", "Zed", "sub/inner.txt"};
        QTest::newRow("every other row gone")
            << "remove" << 0 << QStringList{"n00010", "Zed", "sub/inner.txt"};
        QTest::newRow("every other row gone and back")
            << "back" << 0 << QStringList{"n00010", "Zed", "sub/inner.txt"};
        QTest::newRow("another order") << "sort" << 1 << all;
        QTest::newRow("filtered") << "filter" << 1 << QStringList{"n00010", "n00011-b"};
    }
    void largeUpdate()
    {
        QFETCH(QString, change);
        QFETCH(int, resets);
        QFETCH(QStringList, selected);
        const int pairs = int(FileListModel::BackgroundRows);
        // n00001, n00001-b, n00002, ...
        const QString make = QStringLiteral("cd ") + Shell::quoted(m_work) +
                             QStringLiteral(" && seq -f 'n%05g' ") + QString::number(pairs) +
                             QStringLiteral(" | sed 'p;s/$/-b/' | xargs touch");
        QCOMPARE(m_sshd.asTestUser(make).exitCode, 0);
        m_model->setExpanded(m_model->indexOf(QStringLiteral("sub")), true);
        QTRY_VERIFY(m_model->indexOf(QStringLiteral("sub/deeper")).isValid());
        m_browser->refresh();
        QTRY_COMPARE(m_model->rowCount(), 6 + 2 * pairs);
        QTRY_VERIFY(!m_model->isUpdating());
        QVERIFY(m_model->isExpanded(m_model->indexOf(QStringLiteral("sub"))));
        select({QStringLiteral("Zed"), QStringLiteral("sub/inner.txt"), QStringLiteral("n00010"),
                QStringLiteral("n00011-b")});
        m_model->selectionModel()->setCurrentIndex(m_model->indexOf(QStringLiteral("n00010")),
                                                   QItemSelectionModel::NoUpdate);

        const QStringList before = names();
        const ModelSignals counted(*m_model);
        QSignalSpy expansion(m_model.get(), &FileListModel::expansionChanged);
        if (change == QLatin1String("remove") || change == QLatin1String("back")) {
            const QString remove = QStringLiteral("cd %1 && rm -f n*-b").arg(Shell::quoted(m_work));
            QCOMPARE(m_sshd.asTestUser(remove).exitCode, 0);
            m_browser->refresh();
            QTRY_COMPARE(m_model->rowCount(), 6 + pairs);
        }
        if (change == QLatin1String("back")) {
            // Inserted again in place, each between the rows it was between.
            QTRY_VERIFY(!m_model->isUpdating());
            const QString back =
                QStringLiteral("cd %1 && ls | grep '^n' | sed 's/$/-b/' | xargs touch")
                    .arg(Shell::quoted(m_work));
            QCOMPARE(m_sshd.asTestUser(back).exitCode, 0);
            m_browser->refresh();
            QTRY_COMPARE(m_model->rowCount(), 6 + 2 * pairs);
            QTRY_VERIFY(!m_model->isUpdating());
            QCOMPARE(names(), before);
        } else if (change != QLatin1String("remove")) {
            // The pool held, the computation can't have ended before the model is asked.
            BusyPool held(readingPool());
            if (change == QLatin1String("sort"))
                m_model->sort(FileListModel::NameColumn, Qt::DescendingOrder);
            else
                m_model->setFilter(QStringLiteral("1"));
            QVERIFY(m_model->isUpdating());
            QCOMPARE(counted.resets, 0);
        }
        QTRY_VERIFY(!m_model->isUpdating());
        QCOMPARE(counted.resets, resets);
        QStringList shown = this->selected();
        shown.sort();
        selected.sort();
        QCOMPARE(shown, selected);
        QCOMPARE(m_model->selectionModel()->currentIndex(),
                 m_model->indexOf(QStringLiteral("n00010")));
        if (change == QLatin1String("filter")) {
            QVERIFY(!m_model->indexOf(QStringLiteral("sub")).isValid());
            // Shown again, the folder is still expanded, and views are told so.
            m_model->setFilter(QString());
            QTRY_VERIFY(!m_model->isUpdating());
            QCOMPARE(m_model->rowCount(), 6 + 2 * pairs);
        }
        const QModelIndex sub = m_model->indexOf(QStringLiteral("sub"));
        QCOMPARE(m_model->rowCount(sub), 2);
        QVERIFY(m_model->isExpanded(sub));
        if (resets > 0) {
            QVERIFY(!expansion.isEmpty());
            QCOMPARE(expansion.last().at(0).value<QModelIndex>(), sub);
            QCOMPARE(expansion.last().at(1).toBool(), true);
        }
        if (change == QLatin1String("sort"))
            QCOMPARE(names().mid(0, 3), (QStringList{"tosub", "sub", "toa"}));
    }

    // A name filter that hides every row, then none, computed off the main thread: the rows go
    // and come back as rows removed and inserted, never as a new list, and the expanded folder
    // comes back expanded, the views told so.
    void nameFilterHidesAllThenNone()
    {
        m_model->setBackgroundRows(0);
        m_browser->toggle(m_model->file(m_model->indexOf(QStringLiteral("sub"))));
        QTRY_COMPARE(m_model->rowCount(m_model->indexOf(QStringLiteral("sub"))), 2);
        QTRY_VERIFY(!m_model->isUpdating());
        select({QStringLiteral("Zed")});
        const QStringList before = names();
        const ModelSignals counted(*m_model);
        QSignalSpy expansion(m_model.get(), &FileListModel::expansionChanged);
        settings().set(Settings::FilesHideFiltered, true);
        settings().set(Settings::FilesFilters, QStringLiteral("*"));
        NotificationHub::instance().postNameFiltersChanged();
        QTRY_COMPARE(m_model->rowCount(), 0);
        QTRY_VERIFY(!m_model->isUpdating());
        QCOMPARE(counted.removed, 6);
        QCOMPARE(m_model->indexOf(QStringLiteral("sub/inner.txt")), QModelIndex());

        settings().set(Settings::FilesFilters, QString());
        NotificationHub::instance().postNameFiltersChanged();
        QTRY_COMPARE(m_model->rowCount(), 6);
        QTRY_VERIFY(!m_model->isUpdating());
        QCOMPARE(names(), before);
        QCOMPARE(counted.inserted, 6);
        QCOMPARE(counted.resets + counted.layouts, 0);
        // The rows are new: what was selected went with them.
        QCOMPARE(selected(), QStringList());
        const QModelIndex sub = m_model->indexOf(QStringLiteral("sub"));
        QCOMPARE(m_model->rowCount(sub), 2);
        QVERIFY(m_model->isExpanded(sub));
        QVERIFY(!expansion.isEmpty());
        QCOMPARE(expansion.last().at(0).value<QModelIndex>(), sub);
        QCOMPARE(expansion.last().at(1).toBool(), true);
    }

    // Another folder is another list: one reset, nothing selected.
    void anotherFolderResets()
    {
        select({QStringLiteral("Zed")});
        const ModelSignals counted(*m_model);
        QCOMPARE(awaitTask(m_browser->open(m_work + QStringLiteral("/sub"), false, true)), true);
        QTRY_COMPARE(names(), (QStringList{"deeper", "inner.txt"}));
        QCOMPARE(counted.resets, 1);
        QCOMPARE(counted.inserted + counted.removed + counted.layouts, 0);
        QCOMPARE(selected(), QStringList());
    }

    // Search results stand in for the folder: flat, named by their place under it, hidden
    // names dropped, sorted without folders first, nothing to expand; then the folder again,
    // with its expanded folder. Computed at once and off the main thread alike.
    void searchResults_data()
    {
        QTest::addColumn<qsizetype>("background");
        QTest::newRow("at once") << FileListModel::BackgroundRows;
        QTest::newRow("off the main thread") << qsizetype(0);
    }
    void searchResults()
    {
        QFETCH(qsizetype, background);
        m_model->setBackgroundRows(background);
        m_browser->toggle(m_model->file(m_model->indexOf(QStringLiteral("sub"))));
        QTRY_COMPARE(m_model->rowCount(m_model->indexOf(QStringLiteral("sub"))), 2);

        auto found = [](const QString &parent, const QString &name, RemoteFile::Kind kind) {
            RemoteFile row;
            row.parent = parent;
            row.name = name;
            row.kind = kind;
            return row;
        };
        const QList<RemoteFile> results{
            found(QStringLiteral("sub"), QStringLiteral("inner.txt"), RemoteFile::Kind::File),
            found(QStringLiteral("sub"), QStringLiteral("deeper"), RemoteFile::Kind::Folder),
            found(QStringLiteral("sub"), QStringLiteral(".hidden"), RemoteFile::Kind::File),
            found(QString(), QStringLiteral("Zed"), RemoteFile::Kind::File)};
        m_model->setResults(results);
        QTRY_COMPARE(names(), (QStringList{QStringLiteral("Zed"), QStringLiteral("sub/deeper"),
                                           QStringLiteral("sub/inner.txt")}));
        QVERIFY(m_model->showsResults());
        const QModelIndex deeper = m_model->indexOf(QStringLiteral("sub/deeper"));
        QVERIFY(deeper.isValid());
        QCOMPARE(deeper.parent(), QModelIndex());
        QVERIFY(!m_model->hasChildren(deeper));
        QVERIFY(m_model->flags(deeper).testFlag(Qt::ItemNeverHasChildren));

        m_model->setResults(std::nullopt);
        QTRY_COMPARE(names(), (QStringList{QStringLiteral("sub"), QStringLiteral("tosub"),
                                           QStringLiteral("Zed"), QStringLiteral("a.txt"),
                                           QStringLiteral("big.bin"), QStringLiteral("toa")}));
        QTRY_COMPARE(m_model->rowCount(m_model->indexOf(QStringLiteral("sub"))), 2);
        QVERIFY(m_model->isExpanded(m_model->indexOf(QStringLiteral("sub"))));
    }

    // Closing the browser's window takes the rows away with it.
    void browserGone()
    {
        awaitTask(m_browser->close());
        m_browser.reset();
        QCOMPARE(m_model->rowCount(), 0);
        QVERIFY(!m_model->source());
    }
};

QTEST_MAIN(TestFileListModel)
#include "tst_filelistmodel.moc"
