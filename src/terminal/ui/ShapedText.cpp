#include "terminal/ui/ShapedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace {

// Beyond this many texts the cache starts again: a program printing ever new characters
// must not grow it without bound.
constexpr qsizetype MostTexts = 4096;
// Longer texts are a cell's worth no longer (a whole run that could not be placed) and are
// seldom drawn twice: they are laid out each time, not kept.
constexpr qsizetype MostKeptLength = 16;

} // namespace

void ShapedText::draw(QPainter &painter, const QString &text, const QFont &font, QPointF baseline)
{
    if (text.size() > MostKeptLength) {
        painter.setFont(font);
        painter.drawText(baseline, text);
        return;
    }
    for (const QGlyphRun &run : runs(text, font))
        painter.drawGlyphRun(baseline, run);
}

QRectF ShapedText::bounds(const QString &text, const QFont &font)
{
    if (text.size() > MostKeptLength)
        return QFontMetricsF(font).boundingRect(text);
    QRectF box;
    for (const QGlyphRun &run : runs(text, font))
        box |= run.boundingRect();
    return box;
}

void ShapedText::clear()
{
    m_fonts.clear();
    m_count = 0;
}

const QList<QGlyphRun> &ShapedText::runs(const QString &text, const QFont &font)
{
    auto same = std::find_if(m_fonts.begin(), m_fonts.end(),
                             [&font](const OfFont &kept) { return kept.font == font; });
    if (same == m_fonts.end()) {
        m_fonts.append({font, {}});
        same = m_fonts.end() - 1;
    }
    QHash<QString, QList<QGlyphRun>> &ofFont = same->runs;
    const auto found = ofFont.constFind(text);
    if (found != ofFont.constEnd())
        return *found;
    if (m_count >= MostTexts) {
        clear();
        return runs(text, font);
    }
    QTextLayout layout(text, font);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    QList<QGlyphRun> placed;
    if (line.isValid()) {
        // The layout puts the baseline at the line's ascent; the runs are kept relative to it.
        const QPointF offset(0, -line.ascent());
        for (QGlyphRun run : layout.glyphRuns()) {
            QList<QPointF> positions = run.positions();
            for (QPointF &position : positions)
                position += offset;
            run.setPositions(positions);
            placed.append(run);
        }
    }
    ++m_count;
    return *ofFont.insert(text, placed);
}
