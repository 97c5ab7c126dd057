#pragma once

#include <QColor>
#include <QHash>
#include <QRect>
#include <QString>
#include <vector>

// How one row of the terminal is drawn, as it was worked out once from its cells: the fills,
// the lines and the glyphs, in the order they go down, with the row's top at 0. Drawing a row
// anew from its cells (colours, runs of one look, glyph lookup) costs more than painting what
// came out of it, and most rows are drawn again unchanged: after an expose, a selection
// change or a blink, or at the edge of a scroll.
struct ShapedRow {
    enum class Kind : quint8 { Fill, Line, Glyphs, Text };
    struct Step {
        Kind kind;
        quint8 font; // 0 regular, 1 bold, 2 italic (glyphs and text)
        QColor color;
        // A fill's cells; a line's ends, (left, top) to (right, top); where glyphs or a
        // text start (left).
        QRect area;
        int first = 0; // glyphs: their first index in glyphs and columns; text: in texts
        int count = 0;
    };
    std::vector<Step> steps;
    std::vector<quint32> glyphs;
    std::vector<quint16> columns; // each glyph's cell from the start of its run
    std::vector<QString> texts;   // laid out by ShapedText when drawn
    // Whether a glyph reaches out of the row, into the pixels of the row above or below
    // (Reach bits): a descender or a taller fallback font.
    enum Reach : quint8 { Above = 1, Below = 2 };
    quint8 reach = 0;

    qsizetype bytes() const;
};

// The rows worked out lately, by what they hold (their cells and everything else their look
// depends on, as one number), within a budget of memory: the older half goes when the newer
// fills up. Cleared when the font, the colours or the size change.
class ShapedRows {
public:
    const ShapedRow *find(size_t key);
    const ShapedRow &insert(size_t key, ShapedRow row);
    void clear();
    // About this many bytes are kept at most.
    void setBudget(qsizetype bytes);
    qsizetype bytes() const { return m_newerBytes + m_olderBytes; }

private:
    QHash<size_t, ShapedRow> m_newer;
    QHash<size_t, ShapedRow> m_older;
    qsizetype m_newerBytes = 0;
    qsizetype m_olderBytes = 0;
    qsizetype m_budget = 1 << 20;
};
