/*
 * Checks how the server list model turns the flat host list of a HostStore into group rows with
 * server rows below them, and how edits made through the model reach the store. Before a test
 * runs, init() builds settings, store and model and stores the same six servers, so a test may
 * change the order freely. The tests act on the model or the store and then mostly compare two
 * views: shape() for what the model shows and storeOrder() for what the store keeps. A
 * QAbstractItemModelTester watches the shared model meanwhile and fails a test in which it breaks
 * Qt's model rules.
 */
#include "TempSettings.h"
#include "app/ServerListModel.h"
#include "app/ServerListSettings.h"
#include "model/HostStore.h"
#include "model/Reachability.h"
#include "model/ServerSettings.h"
#include "platform/Defaults.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QMimeData>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUndoStack>
#include <memory>

namespace {

// User, port and color stay at Host's own defaults; a test that needs others sets them on the
// result before storing it.
Host server(const QString &address, const QString &group = {}, const QString &name = {})
{
    Host host;
    host.address = address;
    host.group = group;
    host.name = name;
    return host;
}

// What the model shows: "group: title title | group: title"; a group without a header
// reads "-: ...".
QString shape(const ServerListModel &model)
{
    // An empty model gives an empty text, since nothing is ever added to parts; the search for
    // "zzz" expects exactly that.
    QStringList parts;
    for (int g = 0; g < model.rowCount(); ++g) {
        const QModelIndex group = model.index(g, 0);
        QStringList titles;
        for (int h = 0; h < model.rowCount(group); ++h)
            titles << model.index(h, 0, group).data().toString();
        const QString header = group.data(ServerListModel::HasHeaderRole).toBool()
                                   ? group.data().toString()
                                   : QStringLiteral("-");
        parts << header + QStringLiteral(": ") + titles.join(QLatin1Char(' '));
    }
    return parts.join(QStringLiteral(" | "));
}

// Goes through the whole store across group borders, so a test also sees whether servers of other
// groups kept their places.
QStringList storeOrder(const HostStore &store)
{
    QStringList addresses;
    for (const Host &host : store.hosts())
        addresses << host.address;
    return addresses;
}

// Both parameters are taken by value, so the coroutine's frame keeps the task and the flag alive
// while it is suspended. The caller may drop the returned task: a QCoro task starts at once and
// runs on without it.
QCoro::Task<> markDone(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    co_await task;
    *done = true;
}

} // namespace

class TestServerListModel : public QObject {
    Q_OBJECT

    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<HostStore> m_store;
    std::unique_ptr<ServerListModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    // A failing QCOMPARE returns from this helper only; the calling test goes on, though it is
    // already marked as failed.
    void fill(const QList<Host> &hosts)
    {
        m_store->setHosts(hosts);
        QCOMPARE(m_store->hosts().size(), hosts.size());
    }

private Q_SLOTS:
    void init()
    {
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        m_store = std::make_unique<HostStore>(m_settings->defaults());
        m_model = std::make_unique<ServerListModel>(*m_store, m_settings->defaults());
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The groups are interleaved: Web has the store places 0, 2 and 4, the unnamed group 1 and
        // 5, X place 3. A group's rows are therefore not neighbours in the store. The tester is
        // attached before this call, so filling the model is checked too.
        fill({server("web1", "Web"), server("db1"), server("web2", "Web", "Second"),
              server("x1", "X"), server("web3", "Web"), server("db2")});
    }

    void cleanup()
    {
        // Reverse order of init(): the tester watches the model, the model was given the store by
        // reference, and store and model both work on the settings.
        m_tester.reset();
        m_model.reset();
        m_store.reset();
        m_settings.reset();
    }

    void groupsAsParents()
    {
        // The unnamed group comes first although web1 leads the store; Web and X follow in the
        // order of their first servers.
        QCOMPARE(shape(*m_model), QStringLiteral("-: db1 db2 | Web: web1 Second web3 | X: x1"));
        const QModelIndex unnamed = m_model->index(0, 0);
        QVERIFY(m_model->isGroup(unnamed));
        QCOMPARE(unnamed.data(ServerListModel::IsGroupRole).toBool(), true);
        QCOMPARE(unnamed.data(ServerListModel::GroupRole).toString(), QString());
        // Row 1 of Web is web2, at place 2 in the store because db1 lies between. The checks below
        // reach it by index, id and role, and all have to agree.
        const QModelIndex second = m_model->index(1, 0, m_model->groupIndex("Web"));
        QCOMPARE(second.parent(), m_model->groupIndex("Web"));
        QCOMPARE(second.data(ServerListModel::IsGroupRole).toBool(), false);
        QCOMPARE(second.data(ServerListModel::GroupRole).toString(), QStringLiteral("Web"));
        QCOMPARE(second.data(ServerListModel::IdRole).toUuid(), m_store->hosts().at(2).id);
        QCOMPARE(second.data(ServerListModel::HostRole).value<Host>(), m_store->hosts().at(2));
        QCOMPARE(m_model->host(second), m_store->hosts().at(2));
        QCOMPARE(m_model->hostIndex(m_store->hosts().at(2).id), second);
        QVERIFY(!m_model->host(unnamed));
    }

    void rowRoles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("addressLine");
        QTest::newRow("all") << "Web"
                             << "www" << 2222 << "green"
                             << "Web"
                             << "www@db9:2222";
        // Without a name the address serves as title. The port is written even when it is 22.
        QTest::newRow("no name, no user") << ""
                                          << "" << 22 << ""
                                          << "db9"
                                          << "db9:22";
        // Tab and line break each become a space in the title, while the color key "Red" keeps its
        // capital letter.
        QTest::newRow("tab and line break") << "a\tb\nc"
                                            << "" << 22 << "Red"
                                            << "a b c"
                                            << "db9:22";
    }

    void rowRoles()
    {
        QFETCH(QString, name);
        QFETCH(QString, user);
        QFETCH(int, port);
        QFETCH(QString, color);
        QFETCH(QString, title);
        QFETCH(QString, addressLine);
        Host host = server("db9", "G", name);
        host.user = user;
        host.port = port;
        host.color = color;
        // The store gets a copy, and the lookup below uses the id of the local host. So a Host has
        // its id before it is stored, and setHosts() has to keep it.
        fill({host});
        const QModelIndex row = m_model->hostIndex(host.id);
        QVERIFY(row.isValid());
        QCOMPARE(row.data().toString(), title);
        QCOMPARE(row.data(ServerListModel::TitleRole).toString(), title);
        QCOMPARE(row.data(ServerListModel::AddressLineRole).toString(), addressLine);
        QCOMPARE(row.data(ServerListModel::ColorKeyRole).toString(), color);
        QCOMPARE(row.data(ServerListModel::SymbolRole).toString(), QStringLiteral("server.rack"));
        // No Reachability has been set, so the role gives an invalid variant. That differs from
        // false, which means that a check failed.
        QVERIFY(!row.data(ServerListModel::ReachableRole).isValid());
        QCOMPARE(row.data(ServerListModel::ReachableTextRole).toString(), QString());
    }

    void groupHeaderIsOneLineVerbatim()
    {
        // Header text and key differ here: the header is flattened to one line, while GroupRole
        // keeps tab and line break, the exact name the host carries.
        fill({server("a", "Ops\tteam\n&Co")});
        const QModelIndex group = m_model->index(0, 0);
        QCOMPARE(group.data().toString(), QStringLiteral("Ops team &Co"));
        QCOMPARE(group.data(ServerListModel::GroupRole).toString(),
                 QStringLiteral("Ops\tteam\n&Co"));
        QCOMPARE(group.data(ServerListModel::HasHeaderRole).toBool(), true);
    }

    void searchFilters_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("canMove");
        QTest::newRow("empty") << ""
                               << "-: db1 db2 | Web: web1 Second web3 | X: x1" << true;
        // A space hides no row but still counts as a search, so moving is switched off.
        QTest::newRow("a space") << " "
                                 << "-: db1 db2 | Web: web1 Second web3 | X: x1" << false;
        // Case does not matter. "Second" stays although its title lacks the text, because its
        // address web2 and its group Web contain it.
        QTest::newRow("filter") << "WEB"
                                << "Web: web1 Second web3" << false;
        QTest::newRow("nothing") << "zzz"
                                 << "" << false;
    }

    void searchFilters()
    {
        QFETCH(QString, search);
        QFETCH(QString, shape);
        QFETCH(bool, canMove);
        QSignalSpy shown(m_model.get(), &ServerListModel::shownGroupsChanged);
        m_model->setSearch(search);
        // The local variable shape hides the helper function, hence the leading colons.
        QCOMPARE(::shape(*m_model), shape);
        QCOMPARE(m_model->canMove(), canMove);
        // The search is empty after init(), so setting it to empty again is no change and emits
        // nothing.
        QCOMPARE(shown.count(), search.isEmpty() ? 0 : 1);
        for (int g = 0; g < m_model->rowCount(); ++g) {
            const QModelIndex group = m_model->index(g, 0);
            QCOMPARE(m_model->flags(group).testFlag(Qt::ItemIsDropEnabled), canMove);
            for (int h = 0; h < m_model->rowCount(group); ++h) {
                const QModelIndex row = m_model->index(h, 0, group);
                QCOMPARE(m_model->flags(row).testFlag(Qt::ItemIsDragEnabled), canMove);
                // Where moving is allowed this really moves rows while the loop runs; the row
                // count stays the same, so the expectation holds. In Web with three rows, h = 0
                // and h = 1 go to the end and give true; h = 2 is already last and gives false.
                QCOMPARE(m_model->moveRows(group, h, 1, group, m_model->rowCount(group)),
                         canMove && h + 1 < m_model->rowCount(group));
            }
        }
    }

    void storeChangesShow()
    {
        m_model->setSearch(QStringLiteral("web"));
        Host edited = m_store->hosts().at(0);
        // The new name lacks "web", but address and group still match, so the row stays in the
        // filtered list and only its data changes.
        edited.name = QStringLiteral("Front");
        QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        m_store->save(edited);
        // Same rows: read again in place.
        QCOMPARE(reset.count(), 0);
        QVERIFY(changed.count() > 0);
        QCOMPARE(shape(*m_model), QStringLiteral("Web: Front Second web3"));
        // This host is new to the store, so save() adds it instead of replacing one, and its group
        // appears as a further parent row.
        m_store->save(server("web4", "New"));
        QCOMPARE(shape(*m_model), QStringLiteral("Web: Front Second web3 | New: web4"));
        // The copy goes right behind its original, not to the end of the group.
        m_store->duplicate(edited);
        QCOMPARE(shape(*m_model), QStringLiteral("Web: Front Front copy Second web3 | New: web4"));
    }

    void moveWithinAGroup_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("count");
        // Counted before the rows are taken out, as in QAbstractItemModel::moveRows(): with three
        // rows, 3 means behind the last. Moving row 0 to 3 gives web2, web3, web1, which fill the
        // store places 0, 2 and 4.
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("first to end")
            << 0 << 1 << 3 << QStringList{"web2", "db1", "web3", "x1", "web1", "db2"};
        QTest::newRow("last to front")
            << 2 << 1 << 0 << QStringList{"web3", "db1", "web1", "x1", "web2", "db2"};
        QTest::newRow("two down") << 0 << 2 << 3
                                  << QStringList{"web3", "db1", "web1", "x1", "web2", "db2"};
    }

    void moveWithinAGroup()
    {
        QFETCH(int, from);
        QFETCH(int, count);
        QFETCH(int, to);
        QFETCH(QStringList, order);
        QSignalSpy moved(m_model.get(), &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
        const QModelIndex web = m_model->groupIndex("Web");
        QVERIFY(m_model->moveRows(web, from, count, web, to));
        // A reset would make a view lose its selection and current row; a single rowsMoved lets it
        // keep them.
        QCOMPARE(moved.count(), 1);
        QCOMPARE(reset.count(), 0);
        // The other groups' servers keep their places in the store.
        QCOMPARE(storeOrder(*m_store), order);
        QStringList shown;
        for (int h = 0; h < m_model->rowCount(web); ++h)
            shown
                << m_model->index(h, 0, web).data(ServerListModel::HostRole).value<Host>().address;
        QStringList group = order;
        // What is left of the store order without the other groups' addresses is the order Web has
        // to show.
        group.removeIf([](const QString &a) { return !a.startsWith(QLatin1String("web")); });
        QCOMPARE(shown, group);
        // Written through the store.
        HostStore reloaded(m_settings->reopen());
        QCOMPARE(storeOrder(reloaded), order);
    }

    void movesStayInTheirGroup()
    {
        const QModelIndex web = m_model->groupIndex("Web");
        const QModelIndex unnamed = m_model->groupIndex("");
        const QStringList before = storeOrder(*m_store);
        QVERIFY(!m_model->moveRows(web, 0, 1, unnamed, 0));
        // The invalid parent is the top level, so this asks to move a whole group, which is
        // refused.
        QVERIFY(!m_model->moveRows(QModelIndex(), 0, 1, QModelIndex(), 2));
        // Asks for rows 2 and 3, but Web ends at row 2.
        QVERIFY(!m_model->moveRows(web, 2, 2, web, 0));
        QVERIFY(!m_model->moveRows(web, 0, 1, web, 1)); // onto itself
        QCOMPARE(storeOrder(*m_store), before);
    }

    void dragAndDrop()
    {
        const QModelIndex web = m_model->groupIndex("Web");
        const QModelIndexList dragged{m_model->index(0, 0, web), m_model->index(2, 0, web)};
        // The caller owns what mimeData() returns.
        std::unique_ptr<QMimeData> data(m_model->mimeData(dragged));
        QVERIFY(data);
        QVERIFY(data->hasFormat(ServerListModel::mimeType()));
        // Not onto another group.
        QVERIFY(
            !m_model->canDropMimeData(data.get(), Qt::MoveAction, 0, 0, m_model->groupIndex("X")));
        QVERIFY(!m_model->canDropMimeData(data.get(), Qt::CopyAction, 0, 0, web));
        // Onto the second row: before it; rows from two places gather there.
        const QModelIndex target = m_model->index(1, 0, web);
        // Qt reports a drop on an item itself as row -1 and column -1, with that item as parent;
        // here that is a server row, not the group.
        QVERIFY(m_model->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, target));
        // The result is false although the move has been made. A Qt view may remove the dragged
        // rows itself after a move that was accepted, and here they are already in their new
        // place.
        QVERIFY(!m_model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, target));
        QCOMPARE(storeOrder(*m_store), (QStringList{"web1", "db1", "web3", "x1", "web2", "db2"}));
        // Between rows, and past the end.
        std::unique_ptr<QMimeData> first(m_model->mimeData({m_model->index(0, 0, web)}));
        // Row 3 lies behind the last of three rows, so web1 leaves the front of web1, web3, web2
        // and ends up last.
        m_model->dropMimeData(first.get(), Qt::MoveAction, 3, 0, web);
        QCOMPARE(storeOrder(*m_store), (QStringList{"web3", "db1", "web2", "x1", "web1", "db2"}));
        // Servers of two groups do not drag together; with a search nothing drags.
        QVERIFY(!m_model->mimeData({m_model->index(0, 0, web), m_model->index(0, 0)}));
        m_model->setSearch(QStringLiteral("web"));
        QVERIFY(!m_model->mimeData({m_model->index(0, 0, m_model->groupIndex("Web"))}));
        // This data was made before the search was set, so the drop side has to look at the search
        // as well.
        QVERIFY(!m_model->canDropMimeData(first.get(), Qt::MoveAction, 0, 0,
                                          m_model->groupIndex("Web")));
    }

    void deleteAndUndo()
    {
        QUndoStack undo;
        m_model->setSearch(QStringLiteral("web"));
        const QModelIndex web = m_model->groupIndex("Web");
        // The selection mixes a server row with its group row. The group row is passed over;
        // otherwise web1 and web3 would go too.
        m_model->deleteRows({m_model->index(1, 0, web), web}, &undo);
        QCOMPARE(shape(*m_model), QStringLiteral("Web: web1 web3"));
        QCOMPARE(undo.undoText(), QStringLiteral("Delete Server"));
        undo.undo();
        QCOMPARE(shape(*m_model), QStringLiteral("Web: web1 Second web3"));
        // Undo returns web2 to its old place 2 in the store, even with the search still on.
        QCOMPARE(storeOrder(*m_store), (QStringList{"web1", "db1", "web2", "x1", "web3", "db2"}));
    }

    void collapsing()
    {
        QSignalSpy expansion(m_model.get(), &ServerListModel::expansionChanged);
        const QModelIndex web = m_model->groupIndex("Web");
        QCOMPARE(web.data(ServerListModel::ExpandedRole).toBool(), true);
        QVERIFY(m_model->setData(web, false, ServerListModel::ExpandedRole));
        QCOMPARE(web.data(ServerListModel::ExpandedRole).toBool(), false);
        QCOMPARE(m_settings->defaults().string(Settings::CollapsedGroups), QStringLiteral("Web"));
        QCOMPARE(expansion.count(), 1);
        // The unnamed group has no header to collapse.
        QVERIFY(!m_model->setData(m_model->groupIndex(""), false, ServerListModel::ExpandedRole));
        // A change of the setting from elsewhere shows.
        m_settings->defaults().set(Settings::CollapsedGroups, QStringLiteral("X\nGone"));
        QCOMPARE(expansion.count(), 2);
        QCOMPARE(m_model->isExpanded("Web"), true);
        QCOMPARE(m_model->isExpanded("X"), false);
        // A group that appears with a collapsed name starts collapsed.
        m_store->save(server("g1", "Gone"));
        QCOMPARE(m_model->groupIndex("Gone").data(ServerListModel::ExpandedRole).toBool(), false);
    }

    void collapsedValueThatIsNotText()
    {
        // A list where a single text is expected is not taken as two names; both groups count as
        // expanded.
        m_settings->defaults().set(Settings::CollapsedGroups, QStringList{"Web", "X"});
        ServerListModel model(*m_store, m_settings->reopen());
        QCOMPARE(model.isExpanded("Web"), true);
        QCOMPARE(model.isExpanded("X"), true);
    }

    // Dots from a real check: a listening port and a closed one on this machine.
    void reachability()
    {
        QTcpServer listening;
        QVERIFY(listening.listen(QHostAddress::LocalHost));
        quint16 closed = 0;
        {
            // Listening without a port number makes the system pick a free one. The inner block
            // ends the probe's life and closes its socket, which leaves a port number that nothing
            // should be listening on.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            closed = probe.serverPort();
        }
        // Both servers have the same address and differ in port, so a result kept by address alone
        // would mix them up.
        Host up = server("127.0.0.1", "", "up");
        up.port = listening.serverPort();
        Host down = server("127.0.0.1", "", "down");
        down.port = closed;
        fill({up, down, server("unchecked")});
        Reachability reachability;
        m_model->setReachability(&reachability);
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        // Shared with the coroutine, because a timeout below leaves this function while the check
        // may still be running and set the flag later.
        const auto done = std::make_shared<bool>(false);
        markDone(reachability.check({up, down}), done);
        QTRY_VERIFY_WITH_TIMEOUT(*done, QuillmereTryMs);
        QVERIFY(changed.count() > 0);
        const QModelIndex upRow = m_model->hostIndex(up.id);
        const QModelIndex downRow = m_model->hostIndex(down.id);
        // Third server of the unnamed group, which was left out of the check: its state stays
        // invalid, not false.
        const QModelIndex unchecked = m_model->index(2, 0, m_model->index(0, 0));
        QCOMPARE(upRow.data(ServerListModel::ReachableRole), QVariant(true));
        QCOMPARE(upRow.data(ServerListModel::ReachableTextRole).toString(),
                 QStringLiteral("Reachable"));
        QCOMPARE(downRow.data(ServerListModel::ReachableRole), QVariant(false));
        QCOMPARE(downRow.data(ServerListModel::ReachableTextRole).toString(),
                 QStringLiteral("Not reachable"));
        QVERIFY(!unchecked.data(ServerListModel::ReachableRole).isValid());
        // Dots hidden: none shows, the results stay.
        m_settings->defaults().set(Settings::ShowStatus, false);
        QVERIFY(!upRow.data(ServerListModel::ReachableRole).isValid());
        QCOMPARE(reachability.status().size(), 2);
        m_settings->defaults().set(Settings::ShowStatus, true);
        // The dot returns from the kept result; no second check is started.
        QCOMPARE(upRow.data(ServerListModel::ReachableRole), QVariant(true));
    }
};

QTEST_GUILESS_MAIN(TestServerListModel)
#include "tst_serverlistmodel.moc"
