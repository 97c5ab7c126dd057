#include "terminal/ui/TerminalAndFilesIcon.h"
#include "terminal/ui/ToolbarMenuLabel.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

namespace {
// Whether any pixel of the columns [from, to) is not fully transparent.
bool inkIn(const QImage &image, int from, int to)
{
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    for (int x = std::max(0, from); x < std::min(to, plain.width()); ++x) {
        for (int y = 0; y < plain.height(); ++y) {
            if (qAlpha(plain.pixel(x, y)) != 0)
                return true;
        }
    }
    return false;
}
} // namespace

// The symbols of the toolbar's menus and of the terminal-and-files view.
class TestToolbarMenuLabel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void image_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("expected");
        // Symbols are drawn 15 wide: narrower than the common width, they are centred in it;
        // asked for less than their width, the image is as wide as the symbol.
        QTest::newRow("theme symbol in the common width")
            << QStringLiteral("key.fill") << 26 << QSize(26, 15);
        QTest::newRow("own drawing in the common width")
            << QStringLiteral("chevron.left.forwardslash.chevron.right") << 26 << QSize(26, 15);
        QTest::newRow("wider than asked") << QStringLiteral("key.fill") << 10 << QSize(15, 15);
        QTest::newRow("exactly as wide")
            << QStringLiteral("rectangle.split.2x1") << 15 << QSize(15, 15);
        QTest::newRow("unknown symbol") << QStringLiteral("no.such.symbol") << 26 << QSize();
    }

    void image()
    {
        QFETCH(QString, symbol);
        QFETCH(int, width);
        QFETCH(QSize, expected);
        const QImage image = ToolbarMenuLabel::image(symbol, width);
        if (!expected.isValid()) {
            QVERIFY(image.isNull());
            QVERIFY(ToolbarMenuLabel::symbolIcon(symbol).isNull());
            return;
        }
        QCOMPARE(image.deviceIndependentSize().toSize(), expected);
        QVERIFY(inkIn(image, 0, image.width()));
        if (expected.width() > 15) {
            // Centred: what the symbol leaves free lies equally at either side.
            const int free = (expected.width() - 15) / 2;
            QVERIFY(!inkIn(image, 0, free));
            QVERIFY(!inkIn(image, image.width() - free, image.width()));
        }
    }

    void label()
    {
        ToolbarMenuLabel button;
        button.setMenu(new QMenu(&button));
        button.setLabel(QStringLiteral("Snippets"),
                        QStringLiteral("chevron.left.forwardslash.chevron.right"));
        QCOMPARE(button.accessibleName(), QStringLiteral("Snippets"));
        QCOMPARE(button.iconSize(), QSize(26, 15));
        QVERIFY(!button.icon().isNull());
        QCOMPARE(button.popupMode(), QToolButton::InstantPopup);
    }

    void compositeSize_data()
    {
        QTest::addColumn<QSizeF>("terminal");
        QTest::addColumn<QSizeF>("folder");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("twelve") << QSizeF(12, 12) << QSizeF(12, 12) << QSize(17, 17);
        QTest::newRow("halves away from zero") << QSizeF(10, 10) << QSizeF(25, 25) << QSize(21, 20);
        QTest::newRow("below a half") << QSizeF(14, 11) << QSizeF(10, 10) << QSize(18, 15);
    }

    void compositeSize()
    {
        QFETCH(QSizeF, terminal);
        QFETCH(QSizeF, folder);
        QFETCH(QSize, expected);
        QCOMPARE(TerminalAndFilesIcon::size(terminal, folder), expected);
    }

    void composite()
    {
        const QImage image = TerminalAndFilesIcon::image();
        QVERIFY(!image.isNull());
        QCOMPARE(image.deviceIndependentSize().toSize(),
                 TerminalAndFilesIcon::size(QSizeF(12, 12), QSizeF(12, 12)));
        // Made once: the same image every time.
        QCOMPARE(TerminalAndFilesIcon::image().cacheKey(), image.cacheKey());
        QVERIFY(!terminalAndFilesIcon().isNull());
        // The folder's ink at the left, the terminal's at the right.
        QVERIFY(inkIn(image, 0, image.width() / 4));
        QVERIFY(inkIn(image, image.width() * 3 / 4, image.width()));
        if (const QString folder = qEnvironmentVariable("QUILLMERE_TEST_PNG"); !folder.isEmpty())
            image.save(folder + QStringLiteral("/terminal-and-files.png"));
    }
};

QTEST_MAIN(TestToolbarMenuLabel)
#include "tst_toolbarmenulabel.moc"
