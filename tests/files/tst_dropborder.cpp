#include "files/FileDrop.h"
#include "files/FileDropDelegate.h"
#include "files/ui/DropBorder.h"
#include "remote/RemoteFile.h"

#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

// The accent border over a server column on the offscreen platform, driven by a real drop
// delegate: it shows while a drag the list takes hovers off the folder rows, never over a
// folder row or for a drag that is refused, and lets the mouse through to the column.
class TestDropBorder : public QObject {
    Q_OBJECT

    // A column of a header and a list; a drag at y < 100 is over the folder row "docs".
    struct Column {
        QWidget widget;
        QTreeView *list = new QTreeView;
        FileDropDelegate drop;
        DropBorder *border = nullptr;

        explicit Column(bool refuses)
            : drop(
                  rules(refuses),
                  [](const QPoint &at) -> std::optional<FileDrop::Hit> {
                      if (at.y() >= 100)
                          return std::nullopt;
                      RemoteFile docs;
                      docs.name = QStringLiteral("docs");
                      docs.kind = RemoteFile::Kind::Folder;
                      return FileDrop::Hit{docs, {}};
                  },
                  nullptr)
        {
            auto *layout = new QVBoxLayout(&widget);
            layout->addWidget(new QLabel(QStringLiteral("header")));
            layout->addWidget(list);
            border = new DropBorder(&widget);
            border->follow(&drop);
            widget.resize(400, 300);
        }

        static FileDrop rules(bool refuses)
        {
            FileDrop rules;
            rules.types = {QStringLiteral("text/uri-list")};
            rules.operation = [refuses](const QMimeData *, const std::optional<RemoteFile> &) {
                return refuses ? Qt::IgnoreAction : Qt::CopyAction;
            };
            return rules;
        }
    };

private Q_SLOTS:
    void showsOffFolderRows_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("refuses");
        QTest::addColumn<bool>("shown");
        QTest::newRow("empty space") << 200 << false << true;
        QTest::newRow("a folder row") << 50 << false << false;
        QTest::newRow("empty space, refused") << 200 << true << false;
    }
    void showsOffFolderRows()
    {
        QFETCH(int, y);
        QFETCH(bool, refuses);
        QFETCH(bool, shown);
        Column column(refuses);
        column.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column.widget));
        QVERIFY(!column.border->isVisible());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf"))});

        column.drop.update(&data, QPoint(10, y), Qt::CopyAction);
        QCOMPARE(column.border->isVisible(), shown);
        column.drop.exit();
        QVERIFY(!column.border->isVisible());
    }

    // Moving from empty space onto a folder row hands the mark to the row; the border covers
    // the whole column, is drawn 3 pixels wide in the accent colour, and the column's widgets
    // stay under the mouse.
    void coversTheColumn()
    {
        Column column(false);
        column.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column.widget));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf"))});
        column.drop.update(&data, QPoint(10, 200), Qt::CopyAction);
        QVERIFY(column.border->isVisible());
        column.drop.update(&data, QPoint(10, 50), Qt::CopyAction);
        QVERIFY(!column.border->isVisible());
        column.drop.update(&data, QPoint(10, 250), Qt::CopyAction);
        QVERIFY(column.border->isVisible());

        column.widget.resize(520, 380);
        QTRY_COMPARE(column.border->geometry(), column.widget.rect());
        const QPoint middle = column.list->geometry().center();
        QCOMPARE(column.widget.childAt(middle), column.list->viewport());

        const QImage shot = column.border->grab().toImage();
        const QColor accent = column.border->palette().color(QPalette::Highlight);
        const int w = shot.width();
        const int h = shot.height();
        for (const QPoint at : {QPoint(0, h / 2), QPoint(2, h / 2), QPoint(w - 1, h / 2),
                                QPoint(w / 2, 0), QPoint(w / 2, 2), QPoint(w / 2, h - 3)})
            QCOMPARE(QColor(shot.pixel(at)), accent);
        for (const QPoint at : {QPoint(3, h / 2), QPoint(w / 2, 3), QPoint(w / 2, h / 2)})
            QVERIFY(QColor(shot.pixel(at)) != accent);
    }
};

QTEST_MAIN(TestDropBorder)
#include "tst_dropborder.moc"
