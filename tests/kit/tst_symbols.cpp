/*
 * Renders the icons that Symbols hands out and judges them by their pixels, not just by whether an
 * icon exists. drawnIn() is the shared measure: it counts the clearly visible pixels and the share
 * of them in the expected colour. The name tests walk the whole symbol map under each desktop
 * theme, and a hand-written list besides. The icon theme and the palette belong to the whole
 * application, so the tests that swap in their own put the usual one back for those that follow.
 */
#include "DesktopIconThemes.h"
#include "kit/ui/Symbols.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Every symbol name the application uses gives an icon that draws in the colour asked for;
// an unknown name gives none.
class TestSymbols : public QObject {
    Q_OBJECT

private:
    // The share of drawn pixels (alpha above half) that have the given colour, and how many
    // pixels were drawn at all.
    static std::pair<double, int> drawnIn(const QImage &image, const QColor &color)
    {
        int drawn = 0;
        int matching = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Faint edge pixels are left out, since at low alpha the colour read back is too
                // coarsely rounded to compare.
                if (pixel.alpha() < 128)
                    continue;
                ++drawn;
                // Each channel may be off by 2 for rounding: against a red of 220, 218 still
                // matches and 217 does not.
                if (qAbs(pixel.red() - color.red()) <= 2 &&
                    qAbs(pixel.green() - color.green()) <= 2 &&
                    qAbs(pixel.blue() - color.blue()) <= 2)
                    ++matching;
            }
        }
        // A blank image gives a share of 0.0 instead of a division by zero, so it fails a
        // comparison with 1.0.
        return {drawn ? double(matching) / drawn : 0.0, drawn};
    }

private Q_SLOTS:
    void everyNameDrawsInItsTint_data()
    {
        QTest::addColumn<int>("desktop");
        QTest::addColumn<QString>("name");
        // The names the windows use (a sample of each kind is not enough: every one must draw
        // on any desktop, so the whole map is walked on each).
        for (int desktop = 0; desktop < int(std::size(DesktopIconThemes::all)); ++desktop) {
            for (const QString &name : Symbols::names()) {
                // The desktop is part of the row name, which keeps rows for the same symbol apart
                // in the output.
                QTest::addRow("%s: %s", DesktopIconThemes::all[desktop].name, qPrintable(name))
                    << desktop << name;
            }
        }
    }

    void everyNameDrawsInItsTint()
    {
        QFETCH(int, desktop);
        QFETCH(QString, name);
        // The theme is applied before the icon is asked for, so both the lookup and the drawing
        // happen under this desktop.
        DesktopIconThemes::apply(DesktopIconThemes::all[desktop]);
        QVERIFY(Symbols::known(name));
        const QColor tint(220, 30, 40);
        const QIcon icon = Symbols::icon(name, tint);
        QVERIFY(!icon.isNull());
        const QImage image =
            icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
        const auto [share, drawn] = drawnIn(image, tint);
        // The share alone would pass on a single stray pixel, so at least 20 of the 1024 pixels
        // have to be drawn.
        QVERIFY2(drawn >= 20, qPrintable(QString::number(drawn)));
        // Every visible pixel must have the tint; one part left in a theme's own colour brings the
        // share below 1.0.
        QCOMPARE(share, 1.0);
    }

    // The desktop's theme still comes first where it has the icon: a theme whose "plus" is a
    // full square gives a full square.
    void theDesktopsThemeComesFirst()
    {
        // Declared before the scope guard, so it is destroyed after it: the usual theme is back
        // before these files are removed.
        QTemporaryDir folders;
        QVERIFY(folders.isValid());
        // The folder's name is what QIcon::setThemeName() looks for in the search paths.
        const QString theme = folders.filePath(QStringLiteral("Square"));
        QVERIFY(QDir().mkpath(theme + QStringLiteral("/scalable")));
        QFile index(theme + QStringLiteral("/index.theme"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // The index offers sizes from 8 to 512 from one scalable folder, so the 32 pixel request
        // below is within range.
        index.write("[Icon Theme]\nName=Square\nDirectories=scalable\n\n"
                    "[scalable]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        // Closing writes out the buffered text; the icon loader reads the file by its path and
        // needs it complete.
        index.close();
        // The symbol "plus" is looked up in a theme under this icon name.
        QFile icon(theme + QStringLiteral("/scalable/list-add-symbolic.svg"));
        QVERIFY(icon.open(QIODevice::WriteOnly));
        icon.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                   "<rect width=\"16\" height=\"16\"/></svg>");
        icon.close();

        DesktopIconThemes::apply(DesktopIconThemes::windowManagerOnly);
        // A failed check returns from the function early, and the guard restores the theme on that
        // path too.
        const auto restore =
            qScopeGuard([] { DesktopIconThemes::apply(DesktopIconThemes::all[0]); });
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << folders.path());
        QIcon::setThemeName(QStringLiteral("Square"));
        const QImage image = Symbols::icon(QStringLiteral("plus"), Qt::black)
                                 .pixmap(QSize(32, 32))
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        // All 1024 pixels are drawn only if the square was used; a plus sign would leave the
        // corners empty.
        QCOMPARE(drawnIn(image, Qt::black).second, 32 * 32);
        // Its other icons still come from the fallback.
        QVERIFY(!Symbols::icon(QStringLiteral("folder")).isNull());
    }

    // These names are written out by hand. The walk over Symbols::names() cannot notice a name
    // that has been dropped from the map, but this list does.
    void theNamesOfEveryKindAreKnown_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"gearshape",
                                 "info.circle",
                                 "power",
                                 "terminal",
                                 "folder",
                                 "chevron.left",
                                 "chevron.right",
                                 "arrow.turn.down.right",
                                 "exclamationmark.triangle.fill",
                                 "server.rack",
                                 "line.3.horizontal.decrease.circle.fill",
                                 "arrow.up.arrow.down.circle",
                                 "gearshape.fill",
                                 "hand.raised.fill",
                                 "command",
                                 "bell.fill",
                                 "cup.and.saucer.fill",
                                 "magnifyingglass",
                                 "display",
                                 "keyboard",
                                 "computermouse.fill",
                                 "cursorarrow",
                                 "speaker.wave.2.fill",
                                 "square.grid.3x3.fill",
                                 "macwindow",
                                 "dock.rectangle",
                                 "folder.fill",
                                 "arrow.down.circle.fill",
                                 "music.note",
                                 "person.crop.circle.fill",
                                 "calendar",
                                 "checklist",
                                 "note.text",
                                 "photo.on.rectangle",
                                 "map.fill",
                                 "message.fill",
                                 "cloud.sun.fill",
                                 "sparkles"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void theNamesOfEveryKindAreKnown()
    {
        QFETCH(QString, name);
        QVERIFY(Symbols::known(name));
        QVERIFY(!Symbols::icon(name).isNull());
    }

    void followsThePaletteWhenDrawn()
    {
        const QPalette saved = QApplication::palette();
        // Made once, before the palette changes. A colour fixed at creation, or a cached pixmap
        // reused for the second colour, would fail the comparison in the loop.
        const QIcon icon = Symbols::icon(QStringLiteral("folder"));
        for (const QColor &text : {QColor(10, 200, 30), QColor(240, 240, 240)}) {
            QPalette palette = saved;
            // Active and inactive get the same colour, so the result does not depend on which of
            // the two groups the drawing reads.
            palette.setColor(QPalette::Active, QPalette::WindowText, text);
            palette.setColor(QPalette::Inactive, QPalette::WindowText, text);
            QApplication::setPalette(palette);
            const QImage image = icon.pixmap(QSize(24, 24)).toImage();
            QCOMPARE(drawnIn(image, text).first, 1.0);
        }
        QApplication::setPalette(saved);
    }

    void disabledIsFainterThanNormal()
    {
        const QIcon icon = Symbols::icon(QStringLiteral("checkmark.circle.fill"), Qt::black);
        // Finds the highest alpha in the image, which is the strength of the symbol's solid parts
        // whatever its soft edges look like.
        const auto strongest = [&](QIcon::Mode mode) {
            const QImage image = icon.pixmap(QSize(24, 24), mode).toImage();
            int alpha = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    alpha = qMax(alpha, qAlpha(image.pixel(x, y)));
            }
            return alpha;
        };
        QCOMPARE(strongest(QIcon::Normal), 255);
        const int disabled = strongest(QIcon::Disabled);
        // Disabled has to stay visible and yet be clearly weaker than the full 255: the strongest
        // pixel must lie between 1 and 159.
        QVERIFY(disabled > 0);
        QVERIFY(disabled < 160);
    }

    // Names match exactly. "folder" is known, while neither "Folder" nor the theme's own
    // "folder-symbolic" is taken for it.
    void unknownNamesGiveNoIcon_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("made up") << QStringLiteral("no.such.symbol");
        QTest::newRow("a theme name") << QStringLiteral("folder-symbolic");
        QTest::newRow("other case") << QStringLiteral("Folder");
    }

    void unknownNamesGiveNoIcon()
    {
        QFETCH(QString, name);
        QVERIFY(!Symbols::known(name));
        QVERIFY(Symbols::icon(name).isNull());
        // Asked for with a tint as well, since colouring must not turn a missing symbol into a
        // blank icon that counts as present.
        QVERIFY(Symbols::icon(name, Qt::red).isNull());
    }
};

QTEST_MAIN(TestSymbols)
#include "tst_symbols.moc"
