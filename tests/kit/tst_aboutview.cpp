#include "kit/BuildInfo.h"
#include "kit/ui/AboutView.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// The About panel: fixed size, dark in a light palette, plain texts, the link only with a
// changelog address.
class TestAboutView : public QObject {
    Q_OBJECT

private:
    static const QPair<QColor, QColor> colors()
    {
        return {QColor(0x4c, 0x8d, 0xff), QColor(0xb0, 0x4c, 0xff)};
    }

    // HSL lightness, from 0 to 1: the light palette's window grey 0xf4 gives about 0.96 and fails,
    // black gives 0 and passes. The first glow colour at full strength gives about 0.65, so it
    // would fail as well.
    static bool isDark(const QColor &color) { return color.lightnessF() < 0.25; }

private Q_SLOTS:
    void initTestCase()
    {
        // A light palette, as in the light system appearance.
        QPalette light;
        light.setColor(QPalette::Window, QColor(0xf4, 0xf4, 0xf4));
        light.setColor(QPalette::WindowText, Qt::black);
        light.setColor(QPalette::Base, Qt::white);
        light.setColor(QPalette::Text, Qt::black);
        QApplication::setPalette(light);
    }

    void fixedSize()
    {
        AboutView view(QStringLiteral("Quillmere"), QStringLiteral("© 2026"), std::nullopt,
                       colors());
        QCOMPARE(AboutView::size(), QSize(320, 340));
        QCOMPARE(view.size(), QSize(320, 340));
        // Equal minimum and maximum sizes are what keep the window from being resized; the current
        // size alone would not show that.
        QCOMPARE(view.minimumSize(), QSize(320, 340));
        QCOMPARE(view.maximumSize(), QSize(320, 340));
    }

    void darkInALightPalette()
    {
        AboutView view(QStringLiteral("Quillmere"), QStringLiteral("© 2026 Someone"),
                       QUrl(QStringLiteral("https://example.org/changes")), colors());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage image = view.grab().toImage();
        // The corners away from the glow are black; the texts are light on it.
        QVERIFY(isDark(image.pixelColor(2, image.height() - 3)));
        QVERIFY(isDark(image.pixelColor(image.width() - 3, image.height() - 3)));
        auto *name = view.findChild<QLabel *>(QStringLiteral("name"));
        QVERIFY(name);
        QCOMPARE(name->palette().color(QPalette::WindowText), QColor(Qt::white));
        const QRect nameArea = name->geometry();
        // Counts bright pixels inside the name's rectangle, because a white palette entry alone
        // does not prove that any text was painted. On failure the count is printed.
        int light = 0;
        for (int x = nameArea.left(); x <= nameArea.right(); ++x) {
            for (int y = nameArea.top(); y <= nameArea.bottom(); ++y)
                light += image.pixelColor(x, y).lightnessF() > 0.8 ? 1 : 0;
        }
        QVERIFY2(light > 20, qPrintable(QString::number(light)));
        // Leaves the picture for viewing by eye; the result of saving is not checked, so a failed
        // write does not fail the test.
        image.save(QDir::temp().filePath(QStringLiteral("quillmere-about.png")));
    }

    void textsAndVersion()
    {
        // Markup and an ampersand show whether the texts are taken literally. QLabel::text()
        // returns the string as set in any format, so the textFormat() checks are the ones that
        // rule out rendering as rich text.
        const QString name = QStringLiteral("<b>R&D</b>");
        const QString copyright = QStringLiteral("© 2026 A & B <i>Ltd</i>");
        AboutView view(name, copyright, std::nullopt, colors());
        auto *title = view.findChild<QLabel *>(QStringLiteral("name"));
        auto *version = view.findChild<QLabel *>(QStringLiteral("version"));
        auto *copyrightLine = view.findChild<QLabel *>(QStringLiteral("copyright"));
        QVERIFY(title && version && copyrightLine);
        QCOMPARE(title->text(), name);
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QCOMPARE(copyrightLine->text(), copyright);
        QCOMPARE(copyrightLine->textFormat(), Qt::PlainText);
        QCOMPARE(version->text(), AboutView::version(BuildInfo::dictionary()));
        QVERIFY(version->text().startsWith(QStringLiteral("Version ") + BuildInfo::version()));
        QVERIFY(version->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    void linkOnlyWithAChangelog()
    {
        AboutView without(QStringLiteral("Quillmere"), QString(), std::nullopt, colors());
        QVERIFY(!without.findChild<QPushButton *>(QStringLiteral("changelog")));
        AboutView with(QStringLiteral("Quillmere"), QString(),
                       QUrl(QStringLiteral("https://example.org/changes")), colors());
        auto *link = with.findChild<QPushButton *>(QStringLiteral("changelog"));
        QVERIFY(link);
        QCOMPARE(link->text(), QStringLiteral("What's New"));
    }
};

QTEST_MAIN(TestAboutView)
#include "tst_aboutview.moc"
