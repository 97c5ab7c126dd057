#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

// Text that the terminal's own glyphs can't place cell by cell (wide characters, emoji,
// combining sequences, characters another font has to supply), laid out once and kept as the
// glyph runs the layout found. Laying text out costs far more than drawing it, and a screen
// of such text is drawn again at every frame while output pours in.
class ShapedText {
public:
    // Draws text in font with its baseline starting at baseline, in the painter's pen.
    void draw(QPainter &painter, const QString &text, const QFont &font, QPointF baseline);
    // The box the glyphs of text in font cover, with the baseline at 0 (as draw places them).
    QRectF bounds(const QString &text, const QFont &font);
    // Forgets everything laid out: for a change of font.
    void clear();

private:
    // The glyph runs of text in font, placed with the baseline at the origin.
    const QList<QGlyphRun> &runs(const QString &text, const QFont &font);

    // Kept per font: a view draws with a handful of fonts, found by comparing (a copy of a
    // font compares at once; its key is costly to make).
    struct OfFont {
        QFont font;
        QHash<QString, QList<QGlyphRun>> runs;
    };
    QList<OfFont> m_fonts;
    qsizetype m_count = 0;
};
