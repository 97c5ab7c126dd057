#pragma once

#include "terminal/ui/ShapedRows.h"
#include "terminal/ui/ShapedText.h"

#include <QFont>
#include <QPointF>
#include <QRawFont>
#include <QSize>
#include <vector>

class QColor;
class QPainter;
class QString;
class ScreenCopy;
class TerminalColors;

// Draws the rows of a copy of the screen in the terminal's font: works out each row once
// (runs of one look, fills, lines, glyphs placed cell by cell) and keeps what came out, within
// a budget, for the next time the row shows the same. Holds the font in its three styles and
// the cell's size that follows from the font and the line spacing.
class TerminalRowPainter {
public:
    // Cells are sized for font, spaced by lineSpacing (0.5-3) times its height.
    void setFont(const QFont &font, double lineSpacing);
    // The font as cells are drawn in it (spaced to the cell).
    const QFont &font() const { return m_font; }
    double lineSpacing() const { return m_lineSpacing; }
    QSize cellSize() const { return {m_cellWidth, m_cellHeight}; }
    int cellWidth() const { return m_cellWidth; }
    int cellHeight() const { return m_cellHeight; }

    // The rows worked out so far no longer apply (the colours changed).
    void forgetRows();
    // A screen of rows x columns cells: the rows kept are forgotten, and the budget follows.
    void setScreenSize(int rows, int columns);

    // What a row drawn looks like, as one number, and where its glyphs reach out of it
    // (ShapedRow::Reach).
    struct Drawn {
        size_t look = 0;
        quint8 reach = 0;
    };
    // Draws row of frame with its top at y over background, the columns from selectedFrom
    // (inclusive) to selectedTo (exclusive) in selectionColor.
    Drawn drawRow(QPainter &painter, const ScreenCopy &frame, int row, int y,
                  const TerminalColors &colors, const QColor &background,
                  const QColor &selectionColor, int selectedFrom, int selectedTo);
    // One cell's text in the regular style, in color, in the cell whose top left is at.
    void drawCell(QPainter &painter, const QString &text, const QColor &color, QPointF at);

private:
    ShapedRow shapeRow(const ScreenCopy &frame, int row, const TerminalColors &colors,
                       const QColor &background, const QColor &selectionColor, int selectedFrom,
                       int selectedTo) const;
    // A run of single-cell characters of one look, glyph by glyph at the cells' positions.
    void shapeRun(ShapedRow &row, const QString &text, int font, const QColor &color, int x) const;
    // Where a glyph of one of the three fonts, or a text laid out, reaches out of its cell's
    // row (ShapedRow::Reach).
    quint8 glyphReach(int font, quint32 glyph) const;
    quint8 reachOf(const QRectF &box) const;
    void paintRow(QPainter &painter, const ShapedRow &shaped, int y);
    void drawText(QPainter &painter, const QString &text, const QFont &font, const QColor &color,
                  QPointF baseline);

    QFont m_font;
    QFont m_boldFont;
    QFont m_italicFont;
    // The glyphs of the three, placed cell by cell: a run is drawn without being laid out as
    // text again (which costs more than the drawing itself when output floods in).
    QRawFont m_rawFont;
    QRawFont m_rawBold;
    QRawFont m_rawItalic;
    // What the three can't place cell by cell, laid out once.
    ShapedText m_shaped;
    // The rows drawn lately, worked out once each.
    ShapedRows m_rows;
    // glyphReach's answers by font and glyph, once worked out (with Known set).
    mutable std::vector<quint8> m_glyphReach[3];
    // Where paintRow places the glyphs of a run.
    std::vector<QPointF> m_positions;
    double m_lineSpacing = 1.0;
    int m_cellWidth = 8;
    int m_cellHeight = 16;
    int m_ascent = 12;
};
