#pragma once

#include "vt/TerminalCell.h"
#include "vt/TerminalInternTable.h"
#include "vt/TerminalScrollback.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The cells of a terminal: the normal screen with its scrollback and the alternate screen.
// The parser's state layer drives it with the operations below.
//
// Each screen is a ring of lines: scrolling the whole screen moves the ring's start and
// clears the lines that come in, and scrolling a region moves line objects (not cells), so a
// scrolled line costs O(columns) whatever the size of the screen. The scrollback
// (TerminalScrollback) keeps the lines that leave the top, trimmed of their blank end.
//
// Every position handed in is checked against the screen: the parser's rectangles may reach
// past it (after a resize, or with large parameters) and are clipped here.
class TerminalScreen {
public:
    TerminalScreen(int rows, int columns, int scrollbackLimit);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    bool isAlternate() const { return m_alternate; }

    // Screen row of the active buffer; row must lie in [0, rows()).
    const TerminalLine &line(int row) const { return m_buffers[m_alternate][ringIndex(row)]; }
    // Row of the normal screen even while the alternate one is shown.
    const TerminalLine &normalLine(int row) const { return m_buffers[0][ringIndex(row, 0)]; }
    // The last row of the normal screen that shows anything, or atLeast when that is later.
    int lastUsedNormalRow(int atLeast) const;

    // The parser's operations. pen gives the colours and attributes of written cells;
    // blank those of erased cells.
    // atCursor: the glyph is written where the parser's cursor stands (text, as opposed to
    // screen alignment filling every cell); only such glyphs continue a wrapped line.
    void putGlyph(int row, int column, const uint32_t *chars, int width, const TerminalCell &pen,
                  bool atCursor = true);
    // Text written in place at the cursor, all on this row: beginText gives the cells from
    // column on (the caller writes count of them, up to the last column; a double-width
    // character is its cell with TerminalAttr::Wide followed by one with WideTail), endText
    // finishes them. firstWidth: the first character's width.
    TerminalCell *beginText(int row, int column, int firstWidth);
    void endText(int row, int column, int count);
    void scrollRect(TerminalRect rect, int downward, int rightward, const TerminalCell &blank);
    void erase(TerminalRect rect, bool selective, const TerminalCell &blank);
    void cursorMoved(TerminalPosition position)
    {
        if (!m_wrapCandidate || position.row != m_wrapRow || position.column == m_wrapColumn)
            return;
        if (position.column > m_wrapEnd) {
            // Moved on along the line (a tab): a character that then does not fit still
            // continues this line on the next.
            m_wrapColumn = m_wrapEnd = position.column;
        } else if (position.column != m_wrapEnd) {
            m_wrapCandidate = false;
        }
    }
    void setAlternate(bool alternate);

    // The cursor stands after a character written into the last column (the next one
    // goes to the next line): its offset in the line is one past the column.
    int cursorOffset(TerminalPosition cursor) const;

    // Combining marks that come after a character written into the last column, while the
    // cursor waits to wrap: added to that character's cell, whose pen stays (libvterm 0.1.4
    // puts a mark that comes in a later write than such a base, or after a colour change,
    // alone at the start of the next line). False when the cursor is not waiting there.
    bool combineWithLast(TerminalPosition cursor, std::u32string_view marks);

    // Scrollback of the normal screen; index 0 is the oldest line.
    int scrollbackCount() const { return m_scrollback.count(); }
    TerminalLineRef scrollbackLine(int index) const { return m_scrollback.line(index); }
    int scrollbackLimit() const { return m_scrollback.limit(); }
    void setScrollbackLimit(int lines);
    void clearScrollback();
    // Number of lines that ever left the top of the scrollback: the oldest line kept has this
    // absolute line number, the first screen row has this plus scrollbackCount().
    int64_t droppedLines() const { return m_scrollback.dropped(); }
    size_t scrollbackMemory() const { return m_scrollback.memoryUsed(); }

    // New size. The normal screen and its scrollback are rewrapped to the new width; the
    // alternate screen is cut or padded (its program redraws it). Returns where the cursor
    // (of the active buffer) is afterwards.
    // savedNormal, when given, is a cursor position kept for the normal screen (saved by the
    // program); it moves with the text like the cursor.
    TerminalPosition resize(int rows, int columns, TerminalPosition cursor,
                            TerminalPosition *savedNormal = nullptr);

    // Text of one cell (its character, or its cluster); empty for an unwritten cell or the
    // second half of a wide character.
    std::u32string cellText(const TerminalCell &cell) const;
    // Hyperlink targets of OSC 8.
    uint16_t internLink(const std::string &uri, uint16_t penLink);
    const std::string *link(uint16_t id) const { return m_links.find(id); }

private:
    int ringIndex(int row) const { return ringIndex(row, m_alternate); }
    int ringIndex(int row, bool alternate) const
    {
        const int index = m_top[alternate] + row;
        return index >= m_rows ? index - m_rows : index;
    }
    TerminalLine &mutableLine(int row) { return m_buffers[m_alternate][ringIndex(row)]; }
    bool clip(TerminalRect &rect) const;
    void scrollLines(int top, int bottom, int count, const TerminalCell &blank);
    // Returns how many cells from the start may be other than zero bytes.
    int pushScrollback(const TerminalLine &line);
    // extent: only that many cells from the start need clearing (the rest are zero bytes);
    // -1 for the whole line.
    static void clearLine(TerminalLine &line, const TerminalCell &blank, int extent = -1);
    char32_t internCluster(const uint32_t *chars);
    void continueWrapped(int row, int column, int width);
    void clearHalfOfWide(TerminalLine &line, int column);
    void clearTailAfter(TerminalLine &line, int column);
    template <typename Visit> void forEachLine(Visit &&visit) const;
    void resizeNormal(int rows, int columns, TerminalPosition *cursor, TerminalPosition *saved);
    void resizeAlternate(int rows, int columns);
    static void fitToWidth(TerminalLine &line, int columns);

    int m_rows;
    int m_columns;
    bool m_alternate = false;
    std::vector<TerminalLine> m_buffers[2];
    int m_top[2] = {0, 0};

    TerminalScrollback m_scrollback;
    std::vector<int> m_pushedExtents;

    // The last glyph written, to recognise the next one continuing on the following line.
    bool m_wrapCandidate = false;
    int m_wrapRow = 0;
    int m_wrapColumn = 0;
    int m_wrapEnd = 0;

    // Budgets in bytes of the values (the table keeps a second copy as its lookup key).
    TerminalInternTable<std::u32string> m_clusters{1 << 16, 2 << 20};
    TerminalInternTable<std::string> m_links{0xffff, 8 << 20};
};
