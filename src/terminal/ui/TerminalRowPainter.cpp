#include "terminal/ui/TerminalRowPainter.h"

#include "terminal/ScreenCopy.h"
#include "terminal/ui/TerminalColors.h"

#include <QColor>
#include <QGlyphRun>
#include <QPainter>
#include <QString>
#include <cmath>

namespace {

// The most glyphs drawn cell by cell in one run (a longer run is laid out as text).
constexpr int MostRunGlyphs = 1024;
// Bytes of row cache per cell of the screen: about 1 MB for 100 x 300.
constexpr qsizetype RowCacheBytesPerCell = 35;

} // namespace

void TerminalRowPainter::setFont(const QFont &font, double lineSpacing)
{
    m_font = font;
    m_lineSpacing = qBound(0.5, lineSpacing, 3.0);
    m_font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const QFontMetricsF metrics(m_font);
    const qreal advance = metrics.horizontalAdvance(QLatin1Char('M'));
    m_cellWidth = qMax(1, int(std::ceil(advance)));
    // Glyphs advance by exactly one cell, so a run of cells is drawn with one call.
    m_font.setLetterSpacing(QFont::AbsoluteSpacing, m_cellWidth - advance);
    m_cellHeight = qMax(1, int(std::ceil(metrics.height() * m_lineSpacing)));
    m_ascent = int(std::ceil(metrics.ascent() + (m_cellHeight - metrics.height()) / 2));
    m_boldFont = m_font;
    m_boldFont.setBold(true);
    m_italicFont = m_font;
    m_italicFont.setItalic(true);
    m_rawFont = QRawFont::fromFont(m_font);
    m_rawBold = QRawFont::fromFont(m_boldFont);
    m_rawItalic = QRawFont::fromFont(m_italicFont);
    m_shaped.clear();
    m_rows.clear();
    for (std::vector<quint8> &known : m_glyphReach)
        known.clear();
}

void TerminalRowPainter::forgetRows()
{
    m_rows.clear();
}

void TerminalRowPainter::setScreenSize(int rows, int columns)
{
    m_rows.clear();
    m_rows.setBudget(RowCacheBytesPerCell * rows * columns);
}

TerminalRowPainter::Drawn TerminalRowPainter::drawRow(QPainter &painter, const ScreenCopy &frame,
                                                      int row, int y, const TerminalColors &colors,
                                                      const QColor &background,
                                                      const QColor &selectionColor,
                                                      int selectedFrom, int selectedTo)
{
    // Everything the row's look depends on that the cache is not cleared for.
    const ScreenCopy::Line &line = frame.line(row);
    size_t content = qHashBits(line.cells.data(), line.cells.size() * sizeof(TerminalCell),
                               QHashSeed::globalSeed());
    for (auto it = line.clusters.cbegin(); it != line.clusters.cend(); ++it)
        content ^= qHashMulti(QHashSeed::globalSeed(), it.key(), it.value()); // in any order
    const size_t key = qHashMulti(content, selectedFrom, selectedTo, quint64(background.rgba64()),
                                  quint64(selectionColor.rgba64()), frame.reverseVideo());
    const ShapedRow *shaped = m_rows.find(key);
    if (!shaped) {
        ShapedRow made =
            shapeRow(frame, row, colors, background, selectionColor, selectedFrom, selectedTo);
        const QFont *fonts[] = {&m_font, &m_boldFont, &m_italicFont};
        for (const ShapedRow::Step &step : made.steps) {
            if (step.kind == ShapedRow::Kind::Text)
                made.reach |=
                    reachOf(m_shaped.bounds(made.texts[size_t(step.first)], *fonts[step.font]));
        }
        shaped = &m_rows.insert(key, std::move(made));
    }
    paintRow(painter, *shaped, y);
    return {key, shaped->reach};
}

quint8 TerminalRowPainter::reachOf(const QRectF &box) const
{
    if (box.isEmpty())
        return 0;
    // Antialiasing may touch the pixel beyond the box's edge.
    return (m_ascent + box.top() < 1 ? ShapedRow::Above : 0) |
           (m_ascent + box.bottom() > m_cellHeight - 1 ? ShapedRow::Below : 0);
}

quint8 TerminalRowPainter::glyphReach(int font, quint32 glyph) const
{
    constexpr quint8 Known = 0x80;
    std::vector<quint8> &known = m_glyphReach[font];
    if (glyph >= known.size())
        known.resize(size_t(glyph) + 1, 0);
    if (!(known[glyph] & Known)) {
        const QRawFont &raw = font == 1 ? m_rawBold : font == 2 ? m_rawItalic : m_rawFont;
        known[glyph] = Known | reachOf(raw.boundingRect(glyph));
    }
    return known[glyph] & ~Known;
}

void TerminalRowPainter::drawCell(QPainter &painter, const QString &text, const QColor &color,
                                  QPointF at)
{
    drawText(painter, text, m_font, color, QPointF(at.x(), at.y() + m_ascent));
}

void TerminalRowPainter::drawText(QPainter &painter, const QString &text, const QFont &font,
                                  const QColor &color, QPointF baseline)
{
    painter.setPen(color);
    m_shaped.draw(painter, text, font, baseline);
}

void TerminalRowPainter::paintRow(QPainter &painter, const ShapedRow &shaped, int y)
{
    const QFont *fonts[] = {&m_font, &m_boldFont, &m_italicFont};
    const QRawFont *raws[] = {&m_rawFont, &m_rawBold, &m_rawItalic};
    // Kept from row to row: an array of them made anew would be cleared for every row.
    if (m_positions.empty())
        m_positions.resize(MostRunGlyphs);
    QPointF *const positions = m_positions.data();
    for (const ShapedRow::Step &step : shaped.steps) {
        switch (step.kind) {
        case ShapedRow::Kind::Fill:
            painter.fillRect(step.area.translated(0, y), step.color);
            break;
        case ShapedRow::Kind::Line:
            painter.setPen(step.color);
            painter.drawLine(step.area.left(), y + step.area.top(), step.area.right(),
                             y + step.area.top());
            break;
        case ShapedRow::Kind::Text:
            drawText(painter, shaped.texts[size_t(step.first)], *fonts[step.font], step.color,
                     QPointF(step.area.left(), y + m_ascent));
            break;
        case ShapedRow::Kind::Glyphs: {
            for (int i = 0; i < step.count; ++i)
                positions[i] =
                    QPointF(qreal(shaped.columns[size_t(step.first + i)] * m_cellWidth), 0);
            QGlyphRun run;
            run.setRawFont(*raws[step.font]);
            run.setRawData(shaped.glyphs.data() + step.first, positions, step.count);
            painter.setPen(step.color);
            painter.drawGlyphRun(QPointF(step.area.left(), y + m_ascent), run);
            break;
        }
        }
    }
}

ShapedRow TerminalRowPainter::shapeRow(const ScreenCopy &frame, int row,
                                       const TerminalColors &colors, const QColor &background,
                                       const QColor &selectionColor, int selectedFrom,
                                       int selectedTo) const
{
    ShapedRow shaped;
    const std::vector<TerminalCell> &cells = frame.line(row).cells;
    const int size = int(cells.size());
    // Cells are drawn in runs of one look: one text call per run, one fill per stretch of one
    // background and one line per stretch of one underline or strike. Fills go down before the
    // lines over them, and both before any text over them.
    QString run;
    int runStart = 0;
    QColor runFg;
    int runFont = 0;
    int fillStart = 0, fillEnd = 0; // columns
    QColor fillColor;
    int lineStart = 0, lineEnd = 0;
    QColor lineColor;
    int lineKinds = 0; // 1 underline, 2 strike
    const auto flushFill = [&] {
        if (fillEnd > fillStart)
            shaped.steps.push_back({ShapedRow::Kind::Fill, 0, fillColor,
                                    QRect(fillStart * m_cellWidth, 0,
                                          (fillEnd - fillStart) * m_cellWidth, m_cellHeight)});
        fillStart = fillEnd = 0;
    };
    const auto addLine = [&](int left, int right, int y) {
        QRect ends;
        ends.setCoords(left, y, right, y);
        shaped.steps.push_back({ShapedRow::Kind::Line, 0, lineColor, ends});
    };
    const auto flushLines = [&] {
        if (lineEnd > lineStart && lineKinds) {
            const int left = lineStart * m_cellWidth, right = lineEnd * m_cellWidth - 1;
            // Below the baseline, but never below the cell: the next row's fill would cover
            // it (small fonts and tight line spacing leave little descent).
            if (lineKinds & 1)
                addLine(left, right, qMin(m_ascent + 2, m_cellHeight - 1));
            if (lineKinds & 2)
                addLine(left, right, m_cellHeight / 2);
        }
        lineStart = lineEnd = 0;
        lineKinds = 0;
    };
    const auto drawUnderneath = [&] {
        flushFill();
        flushLines();
    };
    const auto flushText = [&] {
        if (!run.isEmpty()) {
            drawUnderneath();
            shapeRun(shaped, run, runFont, runFg, runStart * m_cellWidth);
            run.clear();
        }
    };
    // The look of a cell follows from its pen and whether it is selected; the cells of a row
    // mostly share theirs with the cell before, so it is worked out only where that changes
    // (each look numbered, so that runs of one look need no colours compared).
    QColor fg, bg;
    int font = 0;
    int kinds = 0;
    bool filled = false; // bg differs from the background
    int look = 0;
    TerminalCell lookPen;
    bool lookSelected = false;
    int fillLook = -1;
    int runLook = -1;
    for (int column = 0; column < size;) {
        const TerminalCell &cell = cells[size_t(column)];
        const int span = (cell.attrs & TerminalAttr::Wide) ? 2 : 1;
        const bool selected = column >= selectedFrom && column < selectedTo;
        if (look == 0 || cell.fg != lookPen.fg || cell.bg != lookPen.bg ||
            cell.attrs != lookPen.attrs || (cell.link != 0) != (lookPen.link != 0) ||
            selected != lookSelected) {
            ++look;
            lookPen = cell;
            lookSelected = selected;
            fg = colors.resolve(cell.fg, true, frame.reverseVideo());
            bg = colors.resolve(cell.bg, false, frame.reverseVideo());
            if (cell.attrs & TerminalAttr::Reverse)
                std::swap(fg, bg);
            if (cell.attrs & TerminalAttr::Faint)
                fg = QColor::fromRgbF((fg.redF() + bg.redF()) / 2, (fg.greenF() + bg.greenF()) / 2,
                                      (fg.blueF() + bg.blueF()) / 2);
            if (selected)
                bg = selectionColor;
            filled = bg != background;
            kinds = ((cell.attrs & TerminalAttr::AnyUnderline) || cell.link ? 1 : 0) |
                    (cell.attrs & TerminalAttr::Strike ? 2 : 0);
            font = (cell.attrs & TerminalAttr::Bold)     ? 1
                   : (cell.attrs & TerminalAttr::Italic) ? 2
                                                         : 0;
        }
        // Concealed text takes its place but shows nothing.
        const char32_t ch = (cell.attrs & TerminalAttr::Conceal) ? U' ' : cell.ch;
        if (filled) {
            if (fillEnd != column || (look != fillLook && bg != fillColor)) {
                flushFill();
                fillStart = column;
                fillColor = bg;
            }
            fillLook = look;
            fillEnd = column + span;
        }
        if (kinds) {
            if (lineEnd != column || kinds != lineKinds || fg != lineColor) {
                // The fill under the finished lines goes first, or it would cover them.
                drawUnderneath();
                lineStart = column;
                lineColor = fg;
                lineKinds = kinds;
            }
            lineEnd = column + span;
        }
        const bool simple = span == 1 && ch < 0x10000 && ch != 0;
        if (simple && !run.isEmpty() && look != runLook && (fg != runFg || font != runFont))
            flushText();
        if (simple && ch != U' ') {
            if (run.isEmpty()) {
                runStart = column;
                runFg = fg;
                runFont = font;
            }
            runLook = look;
            run += QChar(char16_t(ch));
        } else if (simple && !run.isEmpty()) {
            run += QLatin1Char(' ');
        } else {
            flushText();
            if (ch != 0 && ch != U' ' && !(cell.attrs & TerminalAttr::WideTail)) {
                drawUnderneath();
                shaped.steps.push_back({ShapedRow::Kind::Text, quint8(font), fg,
                                        QRect(column * m_cellWidth, 0, 0, 0),
                                        int(shaped.texts.size()), 1});
                shaped.texts.push_back(frame.cellText(row, column));
            }
        }
        column += span;
    }
    flushText();
    drawUnderneath();
    return shaped;
}

// Works out the glyphs of a run of single-cell characters of one look, placed cell by cell,
// into row: one step for the run, and before it one for each character the font has no glyph
// for (the text layout finds another font that has one).
void TerminalRowPainter::shapeRun(ShapedRow &row, const QString &text, int font,
                                  const QColor &color, int x) const
{
    const QRawFont &raw = font == 1 ? m_rawBold : font == 2 ? m_rawItalic : m_rawFont;
    const int size = int(text.size());
    const auto addText = [&](const QString &part, int at) {
        row.steps.push_back({ShapedRow::Kind::Text, quint8(font), color, QRect(at, 0, 0, 0),
                             int(row.texts.size()), 1});
        row.texts.push_back(part);
    };
    quint32 glyphs[MostRunGlyphs];
    int count = MostRunGlyphs;
    if (!raw.isValid() || size > MostRunGlyphs ||
        !raw.glyphIndexesForChars(text.constData(), size, glyphs, &count) || count != size) {
        addText(text, x);
        return;
    }
    const int first = int(row.glyphs.size());
    for (int i = 0; i < count; ++i) {
        if (glyphs[i] == 0) {
            addText(text.mid(i, 1), x + i * m_cellWidth);
            continue;
        }
        row.glyphs.push_back(glyphs[i]);
        row.columns.push_back(quint16(i));
        row.reach |= glyphReach(font, glyphs[i]);
    }
    const int placed = int(row.glyphs.size()) - first;
    if (placed > 0)
        row.steps.push_back(
            {ShapedRow::Kind::Glyphs, quint8(font), color, QRect(x, 0, 0, 0), first, placed});
}
