#include "LocalTable.h"
#include "files/FileDropDelegate.h"
#include "files/RowMark.h"

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

// Drags over a file table with its owner's drop rules, as Qt's drag events sent to the
// viewport: which row would take the drop, whether a drop is possible, the row drawn as the
// target, and the drop itself.
class TestFileDrop : public QObject {
    Q_OBJECT

    // The owner's side of the drops: what it was asked, and its answers.
    struct Owner {
        QStringList asked;
        QStringList performed;
        QString forbidden;
        bool takes = true;

        static QString name(const std::optional<RemoteFile> &into)
        {
            return into ? into->id() : QStringLiteral("(list)");
        }

        FileDrop rules()
        {
            FileDrop drop;
            drop.types = {QStringLiteral("text/uri-list")};
            drop.operation = [this](const QMimeData *, const std::optional<RemoteFile> &into) {
                asked.append(name(into));
                return name(into) == forbidden ? Qt::IgnoreAction : Qt::CopyAction;
            };
            drop.perform = [this](const QMimeData *data, const std::optional<RemoteFile> &into) {
                performed.append(name(into) + QLatin1Char(' ') + data->urls().value(0).fileName());
                return takes;
            };
            return drop;
        }
    };

    static std::unique_ptr<QMimeData> files()
    {
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf"))});
        return data;
    }

    // The point over a row, or below the rows for an empty id.
    static QPoint over(const LocalTable &local, const QString &id)
    {
        return id.isEmpty() ? QPoint(10, local.table->viewport()->height() - 5) : local.at(id);
    }

    static bool move(LocalTable &local, const QMimeData *data, const QPoint &at,
                     Qt::DropActions possible = Qt::CopyAction | Qt::MoveAction,
                     QEvent::Type type = QEvent::DragMove)
    {
        QDragMoveEvent event(at, possible, data, Qt::LeftButton, Qt::NoModifier, type);
        event.setAccepted(false);
        QApplication::sendEvent(local.table->viewport(), &event);
        return event.isAccepted() && event.dropAction() != Qt::IgnoreAction;
    }

    // A drag comes in with an enter, which is a move too: the moves after it go to the widget
    // that took it.
    static bool enter(LocalTable &local, const QMimeData *data, const QPoint &at,
                      Qt::DropActions possible = Qt::CopyAction | Qt::MoveAction)
    {
        return move(local, data, at, possible, QEvent::DragEnter);
    }

    // Every drag ends with a leave or a drop; Qt sends a drag's events to the widget that took
    // its enter until then.
    static void leave(QWidget *viewport)
    {
        QDragLeaveEvent event;
        QApplication::sendEvent(viewport, &event);
    }

    static std::optional<Qt::DropAction> drop(LocalTable &local, const QMimeData *data,
                                              const QPoint &at)
    {
        QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        event.setAccepted(false);
        QApplication::sendEvent(local.table->viewport(), &event);
        if (!event.isAccepted())
            return std::nullopt;
        return event.dropAction();
    }

    static QString marked(const LocalTable &local)
    {
        const QPersistentModelIndex row = local.table->rowMark()->row();
        return row.isValid() ? row.data(FileListModel::IdRole).toString() : QString();
    }

private Q_SLOTS:
    // Which drags a list takes at all, by the types it names; "*/*" takes data of any type,
    // but not data that carries none.
    void accepts_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("carried");
        QTest::addColumn<bool>("taken");
        const QStringList files{QStringLiteral("text/uri-list")};
        const QStringList any{QLatin1String(FileDrop::AnyType)};
        QTest::newRow("files, carrying files") << files << "files" << true;
        QTest::newRow("files, carrying text") << files << "text" << false;
        QTest::newRow("any, carrying text") << any << "text" << true;
        QTest::newRow("any, carrying files") << any << "files" << true;
        QTest::newRow("any, carrying nothing") << any << "nothing" << false;
        QTest::newRow("any, no data") << any << "none" << false;
    }
    void accepts()
    {
        QFETCH(QStringList, types);
        QFETCH(QString, carried);
        QFETCH(bool, taken);
        FileDrop drop;
        drop.types = types;
        std::unique_ptr<QMimeData> data =
            carried == QLatin1String("files") ? files() : std::make_unique<QMimeData>();
        if (carried == QLatin1String("text"))
            data->setText(QStringLiteral("report"));
        QCOMPARE(drop.accepts(carried == QLatin1String("none") ? nullptr : data.get()), taken);
    }

    // One move over the list. over: the row under the drag ("" below the rows); asked: what
    // the owner's operation was asked about; target, active and the marked row after it.
    void update_data()
    {
        QTest::addColumn<QString>("over");
        QTest::addColumn<QString>("forbidden");
        QTest::addColumn<int>("possible");
        QTest::addColumn<bool>("uriList");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("active");
        const int both = Qt::CopyAction | Qt::MoveAction;
        QTest::newRow("a folder row") << "docs"
                                      << "" << both << true << "docs"
                                      << "docs" << true;
        QTest::newRow("a link to a folder") << "link"
                                            << "" << both << true << "link"
                                            << "link" << true;
        QTest::newRow("a file row") << "notes.txt"
                                    << "" << both << true << "(list)"
                                    << "" << true;
        QTest::newRow("below the rows") << ""
                                        << "" << both << true << "(list)"
                                        << "" << true;
        QTest::newRow("a folder that refuses") << "docs"
                                               << "docs" << both << true << "docs"
                                               << "" << false;
        QTest::newRow("a list that refuses") << "notes.txt"
                                             << "(list)" << both << true << "(list)"
                                             << "" << false;
        // Qt would put the source's own action in place of one it doesn't offer.
        QTest::newRow("a copy the source does not offer")
            << "docs"
            << "" << int(Qt::MoveAction) << true << "docs"
            << "" << false;
        QTest::newRow("data the list does not take") << "docs"
                                                     << "" << both << false << ""
                                                     << "" << false;
    }
    void update()
    {
        QFETCH(QString, over);
        QFETCH(QString, forbidden);
        QFETCH(int, possible);
        QFETCH(bool, uriList);
        QFETCH(QString, asked);
        QFETCH(QString, target);
        QFETCH(bool, active);
        LocalTable local;
        local.make();
        if (QTest::currentTestFailed())
            return;
        Owner owner;
        owner.forbidden = forbidden;
        local.table->setFileDrop(owner.rules());
        const FileDropDelegate *delegate = local.table->fileDrop();
        QVERIFY(delegate);

        std::unique_ptr<QMimeData> data = files();
        if (!uriList) {
            data = std::make_unique<QMimeData>();
            data->setText(QStringLiteral("report.pdf"));
        }
        const QPoint at = TestFileDrop::over(local, over);
        const bool entered = enter(local, data.get(), at, Qt::DropActions(possible));
        QCOMPARE(entered, active);
        QCOMPARE(owner.asked.join(QLatin1Char(',')), asked);
        owner.asked.clear();
        // The same again as a move, a pixel on.
        const bool accepted = move(local, data.get(), at + QPoint(1, 1), Qt::DropActions(possible));
        QCOMPARE(owner.asked.join(QLatin1Char(',')), asked);
        QCOMPARE(delegate->target().value_or(QString()), target);
        QCOMPARE(delegate->active(), active);
        QCOMPARE(accepted, active);
        // The row that would take the drop is the one drawn as target, and only it.
        QCOMPARE(marked(local), target);
        QVERIFY(owner.performed.isEmpty());
        leave(local.table->viewport());
    }

    // The target follows the drag from row to row, one row marked at a time, each change
    // told once; leaving the list clears the target, the active state and the mark.
    void moveAndLeave()
    {
        LocalTable local;
        local.make();
        if (QTest::currentTestFailed())
            return;
        Owner owner;
        local.table->setFileDrop(owner.rules());
        FileDropDelegate *delegate = local.table->fileDrop();
        QSignalSpy targets(delegate, &FileDropDelegate::targetChanged);
        QSignalSpy actives(delegate, &FileDropDelegate::activeChanged);
        QSignalSpy marks(local.table->rowMark(), &RowMark::changed);
        const std::unique_ptr<QMimeData> data = files();

        QVERIFY(enter(local, data.get(), over(local, QStringLiteral("docs"))));
        QCOMPARE(delegate->target(), std::optional<QString>(QStringLiteral("docs")));
        QVERIFY(move(local, data.get(), over(local, QStringLiteral("docs")) + QPoint(3, 1)));
        QVERIFY(move(local, data.get(), over(local, QStringLiteral("link"))));
        QCOMPARE(marked(local), QStringLiteral("link"));
        QVERIFY(move(local, data.get(), over(local, QStringLiteral("notes.txt"))));
        QCOMPARE(marked(local), QString());
        QCOMPARE(targets.size(), 3);
        QCOMPARE(actives.size(), 1);
        QCOMPARE(marks.size(), 3);

        QVERIFY(move(local, data.get(), over(local, QStringLiteral("docs"))));
        leave(local.table->viewport());
        QCOMPARE(delegate->target(), std::nullopt);
        QVERIFY(!delegate->active());
        QCOMPARE(marked(local), QString());
        QCOMPARE(actives.last().at(0).toBool(), false);
        QVERIFY(owner.performed.isEmpty());
    }

    // A drop goes into the folder row under it, or to the list elsewhere, and clears the
    // target; a refused operation or a refusing owner turns the drop down.
    void dropOnto_data()
    {
        QTest::addColumn<QString>("over");
        QTest::addColumn<QString>("forbidden");
        QTest::addColumn<bool>("takes");
        QTest::addColumn<QString>("performed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a folder row") << "docs"
                                      << "" << true << "docs report.pdf" << true;
        QTest::newRow("a file row") << "notes.txt"
                                    << "" << true << "(list) report.pdf" << true;
        QTest::newRow("below the rows") << ""
                                        << "" << true << "(list) report.pdf" << true;
        QTest::newRow("a folder that refuses") << "docs"
                                               << "docs" << true << "" << false;
        QTest::newRow("an owner that does not take it")
            << "docs"
            << "" << false << "docs report.pdf" << false;
    }
    void dropOnto()
    {
        QFETCH(QString, over);
        QFETCH(QString, forbidden);
        QFETCH(bool, takes);
        QFETCH(QString, performed);
        QFETCH(bool, accepted);
        LocalTable local;
        local.make();
        if (QTest::currentTestFailed())
            return;
        Owner owner;
        owner.forbidden = forbidden;
        owner.takes = takes;
        local.table->setFileDrop(owner.rules());
        const std::unique_ptr<QMimeData> data = files();
        const QPoint at = TestFileDrop::over(local, over);
        enter(local, data.get(), at);
        move(local, data.get(), at);

        const std::optional<Qt::DropAction> done = drop(local, data.get(), at);
        QCOMPARE(owner.performed.join(QLatin1Char(',')), performed);
        QCOMPARE(done.has_value(), accepted);
        if (done)
            QCOMPARE(*done, Qt::CopyAction);
        QCOMPARE(local.table->fileDrop()->target(), std::nullopt);
        QVERIFY(!local.table->fileDrop()->active());
        QCOMPARE(marked(local), QString());
    }

    // The marked row is drawn with a frame; the frame goes with the mark.
    void markDrawn()
    {
        LocalTable local;
        local.make();
        if (QTest::currentTestFailed())
            return;
        Owner owner;
        local.table->setFileDrop(owner.rules());
        const std::unique_ptr<QMimeData> data = files();
        const QRect row = local.table->visualRect(local.model->indexOf(QStringLiteral("docs")));
        const QPoint edge(1, row.center().y());
        const QColor frame = local.table->palette().color(QPalette::Highlight);
        auto drawn = [&] { return local.table->viewport()->grab().toImage().pixelColor(edge); };

        QVERIFY(drawn() != frame);
        QVERIFY(enter(local, data.get(), local.at(QStringLiteral("docs"))));
        QTRY_COMPARE(drawn(), frame);
        leave(local.table->viewport());
        QTRY_VERIFY(drawn() != frame);
    }

    // One row is marked at a time; marking it again changes nothing; a row that goes away
    // takes its mark with it.
    void rowMark()
    {
        LocalTable local;
        local.make();
        if (QTest::currentTestFailed())
            return;
        RowMark mark;
        QSignalSpy changed(&mark, &RowMark::changed);
        const QModelIndex notes = local.model->indexOf(QStringLiteral("notes.txt"));
        mark.set(QModelIndex());
        QCOMPARE(changed.size(), 0);
        mark.set(notes);
        mark.set(notes.siblingAtColumn(FileListModel::SizeColumn));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(QModelIndex(mark.row()), notes);

        QVERIFY(QFile::remove(local.dir.filePath(QStringLiteral("notes.txt"))));
        QTRY_VERIFY(!mark.row().isValid());
        mark.set(QModelIndex());
        QCOMPARE(changed.size(), 1);
    }

    // Without drop rules the table takes drags as a plain tree view over the same list does.
    void withoutRules()
    {
        LocalTable local;
        local.make();
        if (QTest::currentTestFailed())
            return;
        QTreeView plain;
        plain.setModel(local.model.get());
        plain.resize(local.table->size());
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        QVERIFY(!local.table->fileDrop());
        const std::unique_ptr<QMimeData> data = files();
        for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(local.table.get()),
                                        static_cast<QAbstractItemView *>(&plain)}) {
            view->setAcceptDrops(true);
            view->setDragDropMode(QAbstractItemView::DragDrop);
        }
        const QPoint at = local.at(QStringLiteral("docs"));
        for (QEvent::Type type : {QEvent::DragEnter, QEvent::DragMove}) {
            QDragMoveEvent ours(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier,
                                type);
            QDragMoveEvent theirs(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier,
                                  type);
            QApplication::sendEvent(local.table->viewport(), &ours);
            QApplication::sendEvent(plain.viewport(), &theirs);
            QCOMPARE(ours.isAccepted(), theirs.isAccepted());
        }
        leave(local.table->viewport());
        leave(plain.viewport());
        QCOMPARE(marked(local), QString());
    }
};

QTEST_MAIN(TestFileDrop)
#include "tst_filedrop.moc"
