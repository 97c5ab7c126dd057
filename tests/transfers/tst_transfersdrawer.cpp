#include "PlannedTransfer.h"
#include "ServerQueueFixture.h"
#include "kit/ui/ClampedLabel.h"
#include "transfers/TransferClassList.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"
#include "transfers/TransferSettings.h"
#include "transfers/TransfersDrawerState.h"
#include "transfers/ui/TransferRow.h"
#include "transfers/ui/TransfersButton.h"
#include "transfers/ui/TransfersDrawer.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

// The transfers drawer and the header's badge over a real transfer queue on a real sshd:
// slow entries are downloads of a large file that the transfer gate holds midway for as long as
// a test needs them; the tests wait on the list's signals, never on the clock.
class TestTransfersDrawer : public QObject, protected ServerQueueFixture {
    Q_OBJECT

private:
    using Bulk = TransfersDrawerState::Bulk;
    enum class Made { Going, Done, Failed, Stopped, StoppedForGood };

    SFTPBatch download(const QString &name, const QString &local) const
    {
        return PlannedTransfer::downloadBatch(m_work + QLatin1Char('/') + name,
                                              m_local.filePath(local));
    }

    // Two entries of a kind, named "<kind>-1" and "<kind>-2", in that order.
    void make(Made made)
    {
        for (int each = 1; each <= 2; ++each) {
            const QString name = QStringLiteral("entry-%1").arg(each);
            PlannedTransfer::Options options;
            QString file = QStringLiteral("big");
            switch (made) {
            case Made::Going:
                options.resume = PlannedTransfer::batchOf(download(file, name));
                break;
            case Made::Done:
                file = QStringLiteral("small");
                break;
            case Made::Failed:
                file = QStringLiteral("missing");
                options.resume = PlannedTransfer::batchOf(download(file, name));
                break;
            case Made::Stopped:
                options.resume = PlannedTransfer::batchOf(download(file, name));
                options.stopped = true;
                break;
            case Made::StoppedForGood:
                options.stopped = true;
                break;
            }
            PlannedTransfer::enqueue(queue(), name, false, QStringLiteral("/to/here"),
                                     PlannedTransfer::batchOf(download(file, name)),
                                     std::move(options));
        }
        switch (made) {
        case Made::Going:
            // One holds the only slot, the other waits for it.
            QTRY_VERIFY_WITH_TIMEOUT(list().at(0).isRunning(), QuillmereTryMs);
            QVERIFY(list().at(1).state == Transfer::State::Queued);
            break;
        case Made::Done:
            QTRY_VERIFY_WITH_TIMEOUT(list().at(0).isDone() && list().at(1).isDone(),
                                     QuillmereTryMs);
            break;
        case Made::Failed:
            QTRY_VERIFY_WITH_TIMEOUT(list().at(0).error && list().at(1).error, QuillmereTryMs);
            break;
        case Made::Stopped:
        case Made::StoppedForGood:
            QVERIFY(list().at(0).isStopped() && list().at(1).isStopped());
            break;
        }
    }

    static QStringList names(const QList<TransferRow *> &rows)
    {
        QStringList found;
        for (TransferRow *row : rows)
            found << row->entry().data(TransferList::NameRole).toString();
        return found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Uploads reach the queue as a file panel's do.
        startServerKeepingState();
    }
    void init()
    {
        resetWork();
        settings().set(Settings::FilesLogTransfers, false);
        settings().set(Settings::FilesSimultaneous, qint64(1));
        settings().set(Settings::TransfersOpen, false);
        settings().remove(Settings::TransfersHeight);
        remote(QStringLiteral("head -c 4000000 /dev/urandom > big && printf small > small"));
        startQueue();
        // A download of the big file holds midway for as long as the test runs.
        m_sshd.gate().close(TransferGate::Way::FromServer);
    }
    void cleanup() { closeServer(m_server); }

    // Each kind of entry lands in its own list, newest first, counted on its tab; only waiting
    // and going ones are counted on the badge, and the closed drawer sums up the waiting,
    // going and failed ones.
    void listsAndBadge_data()
    {
        QTest::addColumn<Made>("made");
        QTest::addColumn<Transfer::Class>("kind");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("status");
        QTest::newRow("waiting and going") << Made::Going << Transfer::Class::Pending
                                           << QStringLiteral("2") << QStringLiteral("Waiting…");
        QTest::newRow("done") << Made::Done << Transfer::Class::Done << QString()
                              << QStringLiteral("Downloaded ");
        QTest::newRow("failed") << Made::Failed << Transfer::Class::Failed << QString()
                                << QStringLiteral("Failed");
        QTest::newRow("stopped") << Made::Stopped << Transfer::Class::Failed << QString()
                                 << QStringLiteral("Stopped");
    }
    void listsAndBadge()
    {
        QFETCH(Made, made);
        QFETCH(Transfer::Class, kind);
        QFETCH(QString, badge);
        QFETCH(QString, status);

        QWidget column;
        column.resize(500, 600);
        // As a file panel makes them.
        const TransfersDrawer::Views views =
            TransfersDrawer::views(m_server->queue(), settings(), &column);
        auto *drawer = qobject_cast<TransfersDrawer *>(views.drawer);
        auto *button = qobject_cast<TransfersButton *>(views.button);
        QVERIFY(drawer && button);
        QCOMPARE(drawer->parentWidget(), &column);
        const QPointer<QWidget> madeDrawer = views.drawer;
        const QPointer<QAbstractButton> madeButton = views.button;
        for (const Transfer::Class each :
             {Transfer::Class::Pending, Transfer::Class::Failed, Transfer::Class::Done})
            new QAbstractItemModelTester(&drawer->state().entries(each),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest,
                                         drawer);
        drawer->resize(500, 400);
        column.show();
        make(made);

        QCOMPARE(button->badge()->isVisible(), !badge.isEmpty());
        QCOMPARE(button->badge()->text(), badge);
        for (const Transfer::Class each :
             {Transfer::Class::Pending, Transfer::Class::Failed, Transfer::Class::Done})
            QCOMPARE(drawer->tabButton(each)->text().section(QLatin1Char(' '), 1),
                     QString::number(each == kind ? 2 : 0));

        // Closed: the waiting, going and failed ones, oldest first; nothing for done ones.
        QVERIFY(!drawer->listView()->isVisible());
        const bool summed = kind != Transfer::Class::Done;
        QCOMPARE(drawer->summaryView()->isVisible(), summed);
        QCOMPARE(names(drawer->summaryRows()),
                 summed ? QStringList({QStringLiteral("entry-1"), QStringLiteral("entry-2")})
                        : QStringList());

        // Open on the entries' tab: newest first, each with its own row widget and status.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(settings().get(Settings::TransfersOpen));
        QVERIFY(button->isChecked());
        QVERIFY(!drawer->summaryView()->isVisible());
        drawer->tabButton(kind)->click();
        QCOMPARE(drawer->state().tab(), kind);
        QTRY_COMPARE(names(drawer->rows()),
                     QStringList({QStringLiteral("entry-2"), QStringLiteral("entry-1")}));
        QVERIFY(!drawer->emptyLabel()->isVisible());
        const QString newest = drawer->rows().at(0)->statusLabel()->text();
        QVERIFY2(newest.startsWith(status), qPrintable(newest));
        // The other tabs are empty and say so.
        for (const Transfer::Class each :
             {Transfer::Class::Pending, Transfer::Class::Failed, Transfer::Class::Done}) {
            if (each == kind)
                continue;
            drawer->tabButton(each)->click();
            QVERIFY(drawer->emptyLabel()->isVisible());
            QCOMPARE(drawer->emptyLabel()->text(), drawer->state().emptyText(each));
            QTRY_VERIFY(drawer->rows().isEmpty());
            QTRY_VERIFY(drawer->listView()->viewport()->findChildren<TransferRow *>().isEmpty());
        }

        // They read the queue's list, so they go with its server.
        awaitTask(m_server->close());
        m_server.reset();
        QVERIFY(!madeDrawer && !madeButton);
    }

    // Each tab's buttons act on its list through the queue, and are disabled when they have
    // nothing to act on.
    void bulkButtons_data()
    {
        QTest::addColumn<Made>("made");
        QTest::addColumn<Transfer::Class>("tab");
        QTest::addColumn<Bulk>("bulk");
        QTest::addColumn<bool>("enabled");
        // What the list holds afterwards, by class: pending, failed, done.
        QTest::addColumn<QList<int>>("after");
        // The tab shown afterwards: Retry All shows the queue, where the retried entries go.
        QTest::addColumn<Transfer::Class>("shown");
        const auto pending = Transfer::Class::Pending;
        const auto failed = Transfer::Class::Failed;
        const auto done = Transfer::Class::Done;
        // Stop All shows Failed, where the stopped entries wait (the one that can't be resumed
        // left the list).
        QTest::newRow("stop all") << Made::Going << pending << Bulk::StopAll << true
                                  << QList<int>{0, 1, 0} << failed;
        QTest::newRow("retry all")
            << Made::Stopped << failed << Bulk::RetryAll << true << QList<int>{2, 0, 0} << pending;
        QTest::newRow("retry all, none resumable")
            << Made::StoppedForGood << failed << Bulk::RetryAll << false << QList<int>{0, 2, 0}
            << failed;
        QTest::newRow("clear failed")
            << Made::Failed << failed << Bulk::Clear << true << QList<int>{0, 0, 0} << failed;
        QTest::newRow("clear done")
            << Made::Done << done << Bulk::Clear << true << QList<int>{0, 0, 0} << done;
        QTest::newRow("clear done, none done")
            << Made::Stopped << done << Bulk::Clear << false << QList<int>{0, 2, 0} << done;
    }
    void bulkButtons()
    {
        QFETCH(Made, made);
        QFETCH(Transfer::Class, tab);
        QFETCH(Bulk, bulk);
        QFETCH(bool, enabled);
        QFETCH(QList<int>, after);
        QFETCH(Transfer::Class, shown);

        settings().set(Settings::TransfersOpen, true);
        TransfersDrawer drawer(queue(), settings());
        drawer.show();
        make(made);
        drawer.tabButton(tab)->click();
        QPushButton *button = drawer.bulkButton(bulk);
        QVERIFY(button->isVisible());
        QCOMPARE(button->isEnabled(), enabled);
        QTest::mouseClick(button, Qt::LeftButton);
        const auto count = [&](Transfer::Class kind) {
            return drawer.state().entries(kind).count();
        };
        QTRY_COMPARE((QList<int>{count(Transfer::Class::Pending), count(Transfer::Class::Failed),
                                 count(Transfer::Class::Done)}),
                     after);
        QCOMPARE(drawer.state().tab(), shown);
        if (enabled)
            QTRY_VERIFY(!button->isEnabled() || tab != drawer.state().tab());
    }

    // Three uploads with one slot: the badge counts them all while one goes with its progress
    // bar; Stop sends it to Failed and Resume back to the queue, which the drawer shows again
    // with the resumed row, where it ends done like the others. Progress touches only the going
    // row. The drawer of another window opens and closes with this one.
    void stopAndResumeOneOfThree()
    {
        // Each upload holds midway until the first has been stopped, its meter past 0%.
        m_sshd.gate().close(TransferGate::Way::ToServer);
        QStringList paths;
        for (int each = 1; each <= 3; ++each) {
            const QString path = m_local.filePath(QStringLiteral("up-%1").arg(each));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(3000 * 1000, char('a' + each)));
            paths << path;
        }
        QWidget window;
        QWidget other;
        const TransfersDrawer::Views views =
            TransfersDrawer::views(m_server->queue(), settings(), &window);
        const TransfersDrawer::Views others =
            TransfersDrawer::views(m_server->queue(), settings(), &other);
        auto *drawer = qobject_cast<TransfersDrawer *>(views.drawer);
        auto *button = qobject_cast<TransfersButton *>(views.button);
        auto *otherDrawer = qobject_cast<TransfersDrawer *>(others.drawer);
        QVERIFY(drawer && button && otherDrawer);
        window.resize(500, 600);
        drawer->resize(500, 400);
        otherDrawer->resize(500, 400);
        window.show();
        other.show();
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(drawer->listView()->isVisible());
        QTRY_VERIFY(otherDrawer->listView()->isVisible());

        QList<QPair<int, int>> changed;
        connect(&list(), &QAbstractItemModel::dataChanged, drawer,
                [&changed](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                    changed.append({topLeft.row(), bottomRight.row()});
                });
        m_server->queue().upload(paths, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(list().count() == 3 && list().at(0).isRunning(), QuillmereTryMs);
        QCOMPARE(button->badge()->text(), QStringLiteral("3"));
        // Newest first: the going one is the last row. Rows are placed again as the list
        // changes (a row that leaves the view gives its widget back), so it is looked up anew.
        const auto goingRow = [drawer]() -> TransferRow * {
            const QList<TransferRow *> rows = drawer->rows();
            return rows.size() == 3 ? rows.at(2) : nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(goingRow() && goingRow()->progressBar()->isVisible() &&
                                     goingRow()->progressBar()->value() > 0,
                                 QuillmereTryMs);
        TransferRow *going = goingRow();
        QVERIFY(!drawer->rows().at(0)->progressBar()->isVisible());
        for (const auto &[top, bottom] : std::as_const(changed))
            QCOMPARE(top, bottom);

        QCOMPARE(going->stopButton()->toolTip(), QStringLiteral("Stop"));
        QTest::mouseClick(going->stopButton(), Qt::LeftButton);
        QTRY_COMPARE(drawer->state().entries(Transfer::Class::Failed).count(), 1);
        m_sshd.gate().open();
        drawer->tabButton(Transfer::Class::Failed)->click();
        QTRY_COMPARE(drawer->rows().size(), 1);
        TransferRow *stopped = drawer->rows().at(0);
        QCOMPARE(stopped->statusLabel()->text(), QStringLiteral("Stopped"));
        QVERIFY(stopped->resumeButton()->isVisible());
        QCOMPARE(stopped->stopButton()->toolTip(), QStringLiteral("Dismiss"));
        const QString resumed = names({stopped}).first();
        QTest::mouseClick(stopped->resumeButton(), Qt::LeftButton);
        QTRY_COMPARE(drawer->state().entries(Transfer::Class::Failed).count(), 0);
        QCOMPARE(drawer->state().tab(), Transfer::Class::Pending);
        QVERIFY(drawer->tabButton(Transfer::Class::Pending)->isChecked());
        QTRY_VERIFY(names(drawer->rows()).contains(resumed));

        QTRY_COMPARE_WITH_TIMEOUT(drawer->state().entries(Transfer::Class::Done).count(), 3, 60000);
        QVERIFY(!button->badge()->isVisible());
        for (int each = 1; each <= 3; ++each)
            QCOMPARE(remote(QStringLiteral("wc -c < up-%1").arg(each)).trimmed(),
                     QByteArray("3000000"));

        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!drawer->listView()->isVisible());
        QTRY_VERIFY(!otherDrawer->listView()->isVisible());
    }

    // The drawer shows the tab a row just went to: a transfer started while it showed an empty
    // Failed tab shows in the queue; stopped, under Failed; resumed, in the queue again.
    void showsWhereTheRowWent()
    {
        settings().set(Settings::TransfersOpen, true);
        TransfersDrawer drawer(queue(), settings());
        drawer.resize(500, 400);
        drawer.show();
        drawer.tabButton(Transfer::Class::Failed)->click();
        QVERIFY(drawer.emptyLabel()->isVisible());

        PlannedTransfer::Options options;
        options.resume =
            PlannedTransfer::batchOf(download(QStringLiteral("big"), QStringLiteral("going")));
        PlannedTransfer::enqueue(
            queue(), QStringLiteral("going"), false, QStringLiteral("/to/here"),
            PlannedTransfer::batchOf(download(QStringLiteral("big"), QStringLiteral("going"))),
            std::move(options));
        QTRY_COMPARE(list().count(), 1);
        QCOMPARE(drawer.state().tab(), Transfer::Class::Pending);
        QVERIFY(drawer.tabButton(Transfer::Class::Pending)->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(list().at(0).isRunning(), QuillmereTryMs);
        QTRY_COMPARE(names(drawer.rows()), QStringList{QStringLiteral("going")});

        QTest::mouseClick(drawer.rows().at(0)->stopButton(), Qt::LeftButton);
        QCOMPARE(drawer.state().tab(), Transfer::Class::Failed);
        QVERIFY(drawer.tabButton(Transfer::Class::Failed)->isChecked());
        QTRY_COMPARE(names(drawer.rows()), QStringList{QStringLiteral("going")});
        QVERIFY(!drawer.emptyLabel()->isVisible());

        QTest::mouseClick(drawer.rows().at(0)->resumeButton(), Qt::LeftButton);
        QCOMPARE(drawer.state().tab(), Transfer::Class::Pending);
        QTRY_COMPARE(names(drawer.rows()), QStringList{QStringLiteral("going")});
    }

    // A message too long for its row: the closed drawer's short list gives it two lines, cut
    // in the middle so that its end (what went wrong) stays; the row's tooltip and the open
    // drawer show it whole.
    void longFailure()
    {
        const QString missing = QStringLiteral("missing-") + QString(180, QLatin1Char('m'));
        PlannedTransfer::enqueue(
            queue(), QStringLiteral("long"), false, QStringLiteral("/to/here"),
            PlannedTransfer::batchOf(download(missing, QStringLiteral("long"))), {});
        QTRY_VERIFY_WITH_TIMEOUT(list().count() == 1 && list().at(0).error, QuillmereTryMs);
        const QString message = *list().at(0).error;
        QVERIFY2(message.contains(missing) && !message.endsWith(missing), qPrintable(message));

        QWidget column;
        column.resize(420, 600);
        const TransfersDrawer::Views views =
            TransfersDrawer::views(m_server->queue(), settings(), &column);
        auto *drawer = qobject_cast<TransfersDrawer *>(views.drawer);
        QVERIFY(drawer);
        drawer->resize(420, 400);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));

        QTRY_COMPARE(drawer->summaryRows().size(), 1);
        TransferRow *strip = drawer->summaryRows().at(0);
        QVERIFY(strip->toolTip().contains(message.toHtmlEscaped()));
        QVERIFY(strip->toolTip().contains(QStringLiteral("long → /to/here")));
        const QString cut = strip->errorLabel()->text();
        QCOMPARE(cut.count(QLatin1Char('\n')), 1);
        QVERIFY2(cut.contains(QChar(0x2026)), qPrintable(cut));
        // The end of the message, after the name's end.
        const QString end = message.mid(message.indexOf(missing) + missing.size() - 3);
        QVERIFY2(cut.endsWith(end), qPrintable(cut));

        settings().set(Settings::TransfersOpen, true);
        drawer->tabButton(Transfer::Class::Failed)->click();
        QTRY_COMPARE(drawer->rows().size(), 1);
        TransferRow *row = drawer->rows().at(0);
        const ClampedLabel *whole = row->errorLabel();
        const auto letters = [](QString text) {
            text.remove(QRegularExpression(QStringLiteral("\\s")));
            return text;
        };
        QCOMPARE(letters(whole->text()), letters(message));
        const int lines = int(whole->text().count(QLatin1Char('\n'))) + 1;
        QVERIFY2(lines > 2, qPrintable(whole->text()));
        // Every line has its room in the row.
        QTRY_VERIFY(whole->height() >= lines * whole->fontMetrics().lineSpacing() &&
                    whole->geometry().bottom() < row->height());
        QVERIFY(row->height() > TransferRow::rowHeight(row));
    }

    // The stored height: a text that is not a number counts as the default, a height below the
    // least as the least; a drag upwards makes the list taller, within what the column
    // leaves, and only its end stores the height.
    void height_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("dragged");
        QTest::newRow("absent") << QVariant() << 170 << 500 << -20 << 190;
        QTest::newRow("not a number")
            << QVariant(QStringLiteral("tall")) << 170 << 500 << 10 << 160;
        QTest::newRow("below the least") << QVariant(QStringLiteral("50")) << 80 << 500 << 30 << 80;
        QTest::newRow("far up in a 500 column") << QVariant(200.0) << 200 << 500 << -1000 << 300;
        QTest::newRow("up in a 250 column") << QVariant(200.0) << 200 << 250 << -100 << 80;
        QTest::newRow("down in a 250 column") << QVariant(200.0) << 200 << 250 << 100 << 80;
    }
    void height()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, shown);
        QFETCH(int, column);
        QFETCH(int, moved);
        QFETCH(int, dragged);

        if (stored.isValid())
            settings().set(QString(Settings::TransfersHeight), stored);
        settings().set(Settings::TransfersOpen, true);
        QWidget frame;
        frame.resize(400, column);
        auto *drawer = new TransfersDrawer(queue(), settings(), &frame);
        frame.show();
        QCOMPARE(drawer->listView()->height(), shown);

        // A press and a release without a move keep the height as it was.
        QWidget *handle = drawer->handle();
        const QPoint at = handle->rect().center();
        const auto send = [handle](QEvent::Type type, QPoint where, Qt::MouseButtons buttons) {
            QMouseEvent event(type, where, handle->mapToGlobal(where), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at, Qt::NoButton);
        QCOMPARE(settings().object(Settings::TransfersHeight), stored);

        send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        send(QEvent::MouseMove, at + QPoint(0, moved), Qt::LeftButton);
        QCOMPARE(drawer->listView()->height(), dragged);
        QCOMPARE(settings().object(Settings::TransfersHeight), stored);
        send(QEvent::MouseButtonRelease, at + QPoint(0, moved), Qt::NoButton);
        QCOMPARE(settings().object(Settings::TransfersHeight).toDouble(), double(dragged));
        QCOMPARE(drawer->listView()->height(), dragged);
    }
};

QTEST_MAIN(TestTransfersDrawer)
#include "tst_transfersdrawer.moc"
