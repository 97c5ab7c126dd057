/*
 * Applies a terminal's writing, scrolling, erasing and resizing to two screens of cells, each a
 * ring of lines. Text comes in through putGlyph or a beginText and endText pair; both record where
 * the last glyph ended, so that the next one can mark its line as continued and late marks can
 * still join it. Full-width scrolls move line objects, and lines leaving the top of the normal
 * screen are first copied to the scrollback. A resize joins scrollback and normal screen into one
 * list and splits it again. Lines carry a bound, zeroFrom, past which cells are zero bytes, so
 * pushing and clearing can skip them.
 */
#include "vt/TerminalScreen.h"

#include "vt/TerminalReflow.h"

#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <utility>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Whether the cell is all zero bytes (never written).
bool zeroBytes(const TerminalCell &cell)
{
    // Copying into integers avoids reading the cell through a pointer of another type. The two
    // words cover 16 bytes, the cell size the SSE2 branch below asserts.
    uint64_t words[2];
    std::memcpy(words, &cell, sizeof words);
    return (words[0] | words[1]) == 0;
}

// The same for four cells at once.
bool fourZeroBytes(const TerminalCell *cells)
{
#ifdef __SSE2__
    static_assert(sizeof(TerminalCell) == sizeof(__m128i));
    const auto *p = reinterpret_cast<const __m128i *>(cells);
    // A bit set in one of the four cells survives the OR, so a single comparison with zero answers
    // for all 64 bytes. The loads are the unaligned kind because a cell pointer need not lie on a
    // 16-byte boundary.
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                                     _mm_or_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xffff;
#else
    return zeroBytes(cells[0]) && zeroBytes(cells[1]) && zeroBytes(cells[2]) && zeroBytes(cells[3]);
#endif
}

// zeroFrom may be 0 only when the blank itself is zero bytes; a coloured blank has content that
// pushScrollback must not skip.
TerminalLine blankLine(int columns, const TerminalCell &blank = {})
{
    TerminalLine line;
    line.cells.assign(size_t(columns), blank);
    if (zeroBytes(blank))
        line.zeroFrom = 0;
    return line;
}

} // namespace

// Sizes below 1 are raised to 1, so each buffer has at least one line and ringIndex has a row to
// point to.
TerminalScreen::TerminalScreen(int rows, int columns, int scrollbackLimit)
    : m_rows(std::max(1, rows)), m_columns(std::max(1, columns)), m_scrollback(scrollbackLimit)
{
    for (auto &buffer : m_buffers)
        buffer.assign(size_t(m_rows), blankLine(m_columns));
}

// Cuts the half-open rectangle to the screen in place. False means nothing is left, and callers
// must then return before they index any cell.
bool TerminalScreen::clip(TerminalRect &rect) const
{
    rect.startRow = std::max(rect.startRow, 0);
    rect.startColumn = std::max(rect.startColumn, 0);
    rect.endRow = std::min(rect.endRow, m_rows);
    rect.endColumn = std::min(rect.endColumn, m_columns);
    return rect.startRow < rect.endRow && rect.startColumn < rect.endColumn;
}

// Positions off the screen are ignored. chars ends at its first zero, and chars[1] is read only
// when chars[0] is not zero.
void TerminalScreen::putGlyph(int row, int column, const uint32_t *chars, int width,
                              const TerminalCell &pen, bool atCursor)
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return;
    width = std::clamp(width, 1, 2);
    // A wide glyph at the last column has no room for its second half and is stored as a single
    // cell: with 80 columns, column 79 plus 2 gives 81.
    if (column + width > m_columns)
        width = 1;
    // continueWrapped compares with the glyph before this one, so it has to run before the m_wrap
    // fields are overwritten.
    if (atCursor) {
        continueWrapped(row, column, width);
        m_wrapCandidate = true;
        m_wrapRow = row;
        m_wrapColumn = column;
        m_wrapEnd = column + width;
    } else {
        m_wrapCandidate = false;
    }

    TerminalLine &line = mutableLine(row);
    TerminalCell *cells = line.cells.data();
    // Done while the old flags are still there. A second half at column takes its first half, one
    // cell to the left, with it; a second half just after the new glyph has lost its first to this
    // write.
    if (cells[column].attrs & TerminalAttr::WideTail)
        clearHalfOfWide(line, column);
    clearTailAfter(line, column + width);

    // pushScrollback takes the cells from zeroFrom on as zero bytes without looking, so the line
    // must learn how far it has been written.
    line.written(column + width);
    TerminalCell &cell = cells[column];
    cell = pen;
    // A lone character is stored as itself; a base with marks becomes an id in the cluster table,
    // offset by TerminalClusterBase.
    cell.ch = chars[0] != 0 && chars[1] != 0 ? internCluster(chars) : char32_t(chars[0]);
    if (width == 2) {
        cell.attrs |= TerminalAttr::Wide;
        TerminalCell &tail = cells[column + 1];
        tail = pen;
        tail.ch = 0;
        tail.attrs |= TerminalAttr::WideTail;
    }
}

// A character at the start of the line after the last one written, which ended at the last
// column (or left too little room for this one): the line before goes on in this one.
void TerminalScreen::continueWrapped(int row, int column, int width)
{
    // With 80 columns, a glyph that ended at 80 filled the line. One that ended at 79 did not, but
    // a following wide glyph needs 79 + 2 = 81, so it too counts as continuing. The row test still
    // works after a scroll because scrollLines moves m_wrapRow along with the text.
    if (m_wrapCandidate && column == 0 && row == m_wrapRow + 1 &&
        (m_wrapEnd >= m_columns || m_wrapEnd + width > m_columns))
        mutableLine(m_wrapRow).wrapped = true;
}

// row and column index the cells directly, so they must already lie on the screen. The pointer
// leads into the row's own line: endText has to follow for the same row, with no scroll or resize
// in between, or the row would name another line.
TerminalCell *TerminalScreen::beginText(int row, int column, int firstWidth)
{
    continueWrapped(row, column, firstWidth);
    TerminalLine &line = mutableLine(row);
    // A wide character whose second half is written over loses its first.
    if (line.cells[size_t(column)].attrs & TerminalAttr::WideTail)
        clearHalfOfWide(line, column);
    return line.cells.data() + column;
}

void TerminalScreen::endText(int row, int column, int count)
{
    // The cells were filled through the raw pointer, so the zero-byte bound and a second half
    // orphaned after the text are put right only here.
    TerminalLine &line = mutableLine(row);
    const int after = column + count;
    line.written(after);
    clearTailAfter(line, after);
    // The wrap column must be the cell that holds the character, since combineWithLast adds marks
    // there. A wide character ending a text at column 80 is recorded as column 78 with end 80, a
    // narrow one as column 79.
    const bool wideLast =
        count > 1 && (line.cells[size_t(after - 1)].attrs & TerminalAttr::WideTail);
    m_wrapCandidate = true;
    m_wrapRow = row;
    m_wrapColumn = after - (wideLast ? 2 : 1);
    m_wrapEnd = after;
}

// Text written up to before column: a second half there has lost its first (or never had
// one) and is left a blank.
void TerminalScreen::clearTailAfter(TerminalLine &line, int column)
{
    // column may equal m_columns when the text reached the edge, so the range is tested before the
    // cell is read.
    if (column >= m_columns || !(line.cells[size_t(column)].attrs & TerminalAttr::WideTail))
        return;
    line.cells[size_t(column)].ch = 0;
    line.cells[size_t(column)].attrs &= uint16_t(~TerminalAttr::WideTail);
}

// Overwriting one half of a wide character leaves the other half as a blank.
void TerminalScreen::clearHalfOfWide(TerminalLine &line, int column)
{
    TerminalCell *cells = line.cells.data();
    const auto blankOut = [](TerminalCell &cell) {
        cell.ch = 0;
        cell.attrs &= uint16_t(~(TerminalAttr::Wide | TerminalAttr::WideTail));
    };
    // The neighbour is blanked only if it carries the matching flag, so a half without its partner
    // does not wipe an unrelated character beside it.
    if (cells[column].attrs & TerminalAttr::WideTail) {
        blankOut(cells[column]);
        if (column > 0 && (cells[column - 1].attrs & TerminalAttr::Wide))
            blankOut(cells[column - 1]);
    } else if (cells[column].attrs & TerminalAttr::Wide) {
        blankOut(cells[column]);
        if (column + 1 < m_columns && (cells[column + 1].attrs & TerminalAttr::WideTail))
            blankOut(cells[column + 1]);
    }
}

// With 80 columns and a character just written at column 79, a cursor still at 79 gives 80.
// combineWithLast uses this difference as its test for a waiting cursor, and resize uses it to
// keep the cursor behind the character.
int TerminalScreen::cursorOffset(TerminalPosition cursor) const
{
    if (m_wrapCandidate && m_wrapEnd >= m_columns && cursor.row == m_wrapRow &&
        cursor.column == m_wrapColumn)
        return m_wrapEnd;
    return cursor.column;
}

// A positive downward takes cells from rows further down, so the content moves up; a positive
// rightward moves it left. Shifts are clamped to the rectangle, and at the full height or width
// only the filling remains.
void TerminalScreen::scrollRect(TerminalRect rect, int downward, int rightward,
                                const TerminalCell &blank)
{
    if (!clip(rect))
        return;
    const int height = rect.endRow - rect.startRow;
    const int width = rect.endColumn - rect.startColumn;
    downward = std::clamp(downward, -height, height);
    rightward = std::clamp(rightward, -width, width);

    // Full-width scrolls without a sideways shift can move line objects instead of cells, and only
    // this path feeds the scrollback.
    if (rightward == 0 && rect.startColumn == 0 && rect.endColumn == m_columns) {
        scrollLines(rect.startRow, rect.endRow, downward, blank);
        return;
    }

    // Part of the width (insert or delete characters, or a region with side margins):
    // move the cells row by row, in the order that never reads a cell already written.
    const int rowStep = downward >= 0 ? 1 : -1;
    // For rows 2 to 5 and downward 1, rows 2, 3, 4 are filled from 3, 4, 5. With downward -1 the
    // walk starts at the bottom: rows 5, 4, 3 from 4, 3, 2.
    const int firstRow = downward >= 0 ? rect.startRow : rect.endRow - 1;
    const int rowCount = height - std::abs(downward);
    // With rightward 2, reading starts two columns in and writing at the left edge; with -2 it is
    // the other way round. Either way two columns fewer than the width are copied.
    const int srcStartColumn = rect.startColumn + std::max(rightward, 0);
    const int destStartColumn = rect.startColumn + std::max(-rightward, 0);
    const int columnCount = width - std::abs(rightward);
    for (int i = 0; i < rowCount; ++i) {
        const int destRow = firstRow + i * rowStep;
        const int srcRow = destRow + downward;
        TerminalLine &destLine = mutableLine(destRow);
        // Cells from another row can land past this line's zero-byte bound, so the bound is given
        // up and pushScrollback has to examine the cells.
        destLine.zeroFrom = TerminalLine::Unknown;
        TerminalCell *dest = destLine.cells.data() + destStartColumn;
        const TerminalCell *src = mutableLine(srcRow).cells.data() + srcStartColumn;
        // Within one row the two ranges overlap.
        if (dest > src)
            std::copy_backward(src, src + columnCount, dest + columnCount);
        else
            std::copy(src, src + columnCount, dest);
    }
    const auto fill = [&](int startRow, int endRow, int startColumn, int endColumn) {
        for (int row = startRow; row < endRow; ++row) {
            TerminalLine &line = mutableLine(row);
            // Zero blanks cannot push the bound outwards, hence 0; coloured ones can, up to
            // endColumn.
            line.written(zeroBytes(blank) ? 0 : endColumn);
            TerminalCell *cells = line.cells.data();
            std::fill(cells + startColumn, cells + endColumn, blank);
        }
    };
    // Clears the strip that nothing was moved into: for downward 2 the last two rows, for -2 the
    // first two. The columns below follow the same rule, and a corner belonging to both strips is
    // simply filled twice.
    if (downward > 0)
        fill(rect.endRow - downward, rect.endRow, rect.startColumn, rect.endColumn);
    else if (downward < 0)
        fill(rect.startRow, rect.startRow - downward, rect.startColumn, rect.endColumn);
    if (rightward > 0)
        fill(rect.startRow, rect.endRow, rect.endColumn - rightward, rect.endColumn);
    else if (rightward < 0)
        fill(rect.startRow, rect.endRow, rect.startColumn, rect.startColumn - rightward);
}

// Whole lines of [top, bottom) move up by count (down when negative). Lines leaving the top
// of the normal screen go to the scrollback.
void TerminalScreen::scrollLines(int top, int bottom, int count, const TerminalCell &blank)
{
    if (count == 0)
        return;
    const int height = bottom - top;
    const int n = std::abs(count);
    // The recorded last glyph moves with its line, so a character written after the scroll can
    // still be seen to continue it. Once that line has left the region there is nothing to
    // continue.
    if (m_wrapCandidate) {
        if (m_wrapRow >= top && m_wrapRow < bottom) {
            m_wrapRow -= count;
            if (m_wrapRow < top || m_wrapRow >= bottom)
                m_wrapCandidate = false;
        }
    }
    std::vector<TerminalLine> &buffer = m_buffers[m_alternate];
    // How much of each line that went to the scrollback may be other than zero bytes: the
    // rest needs no clearing when it comes back as a new line.
    m_pushedExtents.clear();
    // The lines are copied out before the ring turns, while rows 0 to n - 1 still name them.
    if (count > 0 && top == 0 && !m_alternate && m_scrollback.limit() > 0) {
        for (int row = 0; row < n; ++row)
            m_pushedExtents.push_back(pushScrollback(line(row)));
    }
    if (top == 0 && bottom == m_rows) {
        // The whole screen: turn the ring. The lines that left the top come back at the
        // bottom, in order.
        const bool turned = n < m_rows;
        // When the scroll covers the full height the start stays where it is, and each line is
        // cleared in full.
        if (turned) {
            int &start = m_top[m_alternate];
            // With 24 rows and start 20, scrolling up 5 gives 25 % 24 = 1. Scrolling down 5 from
            // start 2 gives (2 + 24 - 5) % 24 = 21; adding m_rows keeps the value from going
            // negative.
            start = count > 0 ? (start + n) % m_rows : (start + m_rows - n) % m_rows;
        }
        const int firstNew = count > 0 ? m_rows - n : 0;
        for (int row = firstNew; row < firstNew + n; ++row) {
            // After a turn by 2 on 24 rows, rows 22 and 23 are the former rows 0 and 1, so the
            // extents match by index. A downward scroll pushed nothing and clears whole lines.
            const size_t pushed = size_t(row - firstNew);
            clearLine(mutableLine(row), blank,
                      turned && pushed < m_pushedExtents.size() ? m_pushedExtents[pushed] : -1);
        }
        return;
    }
    // A region: rotate the line objects within it.
    const auto at = [&](int i) -> TerminalLine & { return buffer[size_t(ringIndex(top + i))]; };
    // The lines that leave end up in the n slots that come in, where they are cleared.
    if (count > 0) {
        // Five lines A B C D E moved up by 2 become C D E B A: those that stay keep their order,
        // while those that leave may end up shuffled. Going down, the loop runs from the bottom
        // for the same result.
        for (int i = 0; i + n < height; ++i)
            std::swap(at(i), at(i + n));
    } else {
        for (int i = height - 1; i >= n; --i)
            std::swap(at(i), at(i - n));
    }
    const int firstNew = count > 0 ? height - n : 0;
    // No extent is passed, since the swaps may have changed the order of the leaving lines and
    // m_pushedExtents would no longer match them.
    for (int i = firstNew; i < firstNew + n; ++i)
        clearLine(at(i), blank);
}

void TerminalScreen::clearLine(TerminalLine &line, const TerminalCell &blank, int extent)
{
    // The extent helps only with a zero blank: the cells past it are zero already. A coloured
    // blank has to reach each cell of the line.
    if (blank == TerminalCell{}) {
        std::memset(static_cast<void *>(line.cells.data()), 0,
                    (extent < 0 ? line.cells.size() : std::min(line.cells.size(), size_t(extent))) *
                        sizeof(TerminalCell));
        line.zeroFrom = 0;
    } else {
        std::fill(line.cells.begin(), line.cells.end(), blank);
        line.zeroFrom = TerminalLine::Unknown;
    }
    line.wrapped = false;
}

void TerminalScreen::erase(TerminalRect rect, bool selective, const TerminalCell &blank)
{
    if (!clip(rect))
        return;
    const bool wholeRows = rect.startColumn == 0 && rect.endColumn == m_columns;
    for (int row = rect.startRow; row < rect.endRow; ++row) {
        TerminalLine &line = mutableLine(row);
        if (!zeroBytes(blank))
            line.written(rect.endColumn);
        TerminalCell *cells = line.cells.data();
        // A wide character lying across either edge of the rectangle would lose one half, so both
        // halves are blanked, including the one outside.
        if (rect.startColumn > 0 && (cells[rect.startColumn].attrs & TerminalAttr::WideTail))
            clearHalfOfWide(line, rect.startColumn);
        if (rect.endColumn < m_columns && (cells[rect.endColumn].attrs & TerminalAttr::WideTail))
            clearHalfOfWide(line, rect.endColumn);
        for (int column = rect.startColumn; column < rect.endColumn; ++column) {
            if (selective && (cells[column].attrs & TerminalAttr::Protected))
                continue;
            cells[column] = blank;
        }
        // A row erased in full no longer runs on into the next, and a later rewrap must not join
        // them. A selective erase may leave protected text, so it keeps the flag.
        if (wholeRows && !selective)
            line.wrapped = false;
    }
}

// Neither buffer's cells are touched. The last glyph was recorded for a row of the other buffer,
// so it must not be continued in this one.
void TerminalScreen::setAlternate(bool alternate)
{
    if (alternate == m_alternate)
        return;
    m_alternate = alternate;
    m_wrapCandidate = false;
}

int TerminalScreen::pushScrollback(const TerminalLine &line)
{
    int used = int(line.cells.size());
    int extent = used;
    // A wrapped line is stored at its full width, and its extent is then the whole line.
    if (!line.wrapped) {
        // Cells never written are all zero bytes: those the line knows of are left out at
        // once, the others four cells at a time (on a wide screen most of a line is such
        // cells), then one at a time.
        const TerminalCell *cells = line.cells.data();
        Q_ASSERT(std::all_of(cells + std::min(used, line.zeroFrom), cells + used, zeroBytes));
        used = std::min(used, line.zeroFrom);
        // With 80 columns, no known bound and 10 written cells, this goes from 80 down to 12 in
        // steps of four and stops because cells 8 and 9 are in use; the next loop goes on to 10.
        while (used >= 4 && fourZeroBytes(&cells[used - 4]))
            used -= 4;
        while (used > 0 && zeroBytes(cells[used - 1]))
            --used;
        // Taken before usedLength trims further: cells left out of the scrollback may still hold
        // bytes in this line, and scrollLines must clear them when it reuses the line.
        extent = used;
        used = TerminalLineRef(cells, used, false).usedLength();
    }
    m_scrollback.push(line.cells.data(), used, line.wrapped);
    return extent;
}

void TerminalScreen::setScrollbackLimit(int lines)
{
    m_scrollback.setLimit(lines);
}

void TerminalScreen::clearScrollback()
{
    m_scrollback.clear();
}

// Covers the scrollback and both buffers, shown or not, because ids are shared among them. Screen
// lines come in storage order, not from top to bottom, so visitors must not depend on the order.
template <typename Visit> void TerminalScreen::forEachLine(Visit &&visit) const
{
    for (int i = 0; i < m_scrollback.count(); ++i)
        visit(TerminalLineRef(m_scrollback.line(i)));
    for (const auto &buffer : m_buffers) {
        for (const TerminalLine &line : buffer)
            visit(TerminalLineRef(line));
    }
}

char32_t TerminalScreen::internCluster(const uint32_t *chars)
{
    std::u32string cluster;
    for (int i = 0; i < 6 && chars[i] != 0; ++i)
        cluster.push_back(char32_t(chars[i]));
    // The callback marks each id that a cell still refers to, which tells the table which entries
    // are in use. A new place that keeps cells would have to be added to forEachLine.
    const uint32_t id = m_clusters.intern(cluster, [this](std::vector<bool> &used) {
        forEachLine([&used](TerminalLineRef line) {
            for (const TerminalCell &cell : line) {
                if (cell.ch >= TerminalClusterBase && cell.ch - TerminalClusterBase < used.size())
                    used[cell.ch - TerminalClusterBase] = true;
            }
        });
    });
    // A full table keeps the base character only.
    return id == 0 ? char32_t(chars[0]) : TerminalClusterBase + id;
}

uint16_t TerminalScreen::internLink(const std::string &uri, uint16_t penLink)
{
    return uint16_t(m_links.intern(uri, [this, penLink](std::vector<bool> &used) {
        // The pen may carry a link that no cell has yet, so scanning the cells alone would miss
        // it.
        if (penLink < used.size())
            used[penLink] = true;
        forEachLine([&used](TerminalLineRef line) {
            for (const TerminalCell &cell : line) {
                if (cell.link != 0 && cell.link < used.size())
                    used[cell.link] = true;
            }
        });
    }));
}

bool TerminalScreen::combineWithLast(TerminalPosition cursor, std::u32string_view marks)
{
    // The two differ only while the cursor waits behind a character in the last column, which also
    // guarantees that m_wrapRow and m_wrapColumn are current.
    if (marks.empty() || cursorOffset(cursor) == cursor.column)
        return false;
    TerminalCell &cell = mutableLine(m_wrapRow).cells[size_t(m_wrapColumn)];
    std::u32string text = cellText(cell);
    if (text.empty())
        return false;
    constexpr size_t MaxChars = 6; // as many as libvterm keeps in a cell
    // A cell with 2 characters takes up to 4 more marks. The inner min keeps the unsigned
    // subtraction from wrapping round should the text be longer than the limit.
    text.append(marks.substr(0, MaxChars - std::min(MaxChars, text.size())));
    // One element more than the limit, all zero, so the characters stay zero-terminated for
    // internCluster.
    uint32_t chars[MaxChars + 1] = {};
    std::copy(text.begin(), text.end(), chars);
    cell.ch = internCluster(chars);
    return true;
}

// A cluster id that the table does not find gives an empty text, the same as an unwritten cell.
std::u32string TerminalScreen::cellText(const TerminalCell &cell) const
{
    if (cell.ch == 0)
        return {};
    if (cell.ch >= TerminalClusterBase) {
        if (const std::u32string *cluster = m_clusters.find(cell.ch - TerminalClusterBase))
            return *cluster;
        return {};
    }
    return std::u32string(1, cell.ch);
}

TerminalPosition TerminalScreen::resize(int rows, int columns, TerminalPosition cursor,
                                        TerminalPosition *savedNormal)
{
    rows = std::max(1, rows);
    // At least two columns, so that a double-width character fits on a line when the text is
    // rewrapped.
    columns = std::max(2, columns);
    if (rows == m_rows && columns == m_columns)
        return cursor;
    TerminalPosition normalCursor = cursor;
    // A cursor waiting at column 79 of 80 is passed on as 80, behind the last character; at 100
    // columns it then lands at column 80 instead of on that character.
    if (!m_alternate)
        normalCursor.column = cursorOffset(cursor);
    // Both helpers read the old m_rows, m_columns and ring starts, so these change only
    // afterwards. The new buffers begin at index 0, hence the reset of m_top. While the alternate
    // screen is shown the cursor is not in the normal text and is not passed.
    resizeNormal(rows, columns, m_alternate ? nullptr : &normalCursor, savedNormal);
    resizeAlternate(rows, columns);
    m_rows = rows;
    m_columns = columns;
    m_top[0] = m_top[1] = 0;
    m_wrapCandidate = false;
    if (!m_alternate)
        return normalCursor;
    return {std::min(cursor.row, rows - 1), std::min(cursor.column, columns - 1)};
}

void TerminalScreen::resizeNormal(int rows, int columns, TerminalPosition *cursor,
                                  TerminalPosition *saved)
{
    // The scrollback and the used part of the screen, as one list: read in place when the
    // lines are rewrapped (which copies them), else taken over as they are.
    const int scrollbackCount = m_scrollback.count();
    // Empty rows at the bottom are left out, but not above the cursor or the saved position, whose
    // lines must be in the list to be tracked. The result is -1 when there is nothing to keep.
    const int lastUsed = lastUsedNormalRow(
        std::max(cursor ? cursor->row : -1, saved ? std::min(saved->row, m_rows - 1) : -1));
    // Positions as line numbers in that list.
    TerminalPosition position;
    if (cursor)
        position = {scrollbackCount + cursor->row, cursor->column};
    TerminalPosition savedPosition;
    if (saved)
        savedPosition = {scrollbackCount + saved->row, saved->column};
    std::vector<TerminalLine> lines;
    if (columns != m_columns) {
        std::vector<TerminalLineRef> refs;
        refs.reserve(size_t(scrollbackCount + lastUsed + 1));
        for (int i = 0; i < scrollbackCount; ++i)
            refs.push_back(m_scrollback.line(i));
        for (int row = 0; row <= lastUsed; ++row)
            refs.push_back(normalLine(row));
        std::vector<TerminalPosition *> moved;
        if (cursor)
            moved.push_back(&position);
        if (saved)
            moved.push_back(&savedPosition);
        // refs point into the scrollback and the buffer, so neither may change before this
        // returns. It updates position and savedPosition through the pointers.
        lines = TerminalReflow::rewrap(refs, columns, moved);
    } else {
        lines.reserve(size_t(scrollbackCount + lastUsed + 1));
        for (int i = 0; i < scrollbackCount; ++i) {
            const TerminalLineRef line = m_scrollback.line(i);
            lines.push_back({std::vector<TerminalCell>(line.begin(), line.end()), line.wrapped});
        }
        // Moving the lines leaves empty ones in the buffer until it is replaced as a whole further
        // down.
        for (int row = 0; row <= lastUsed; ++row)
            lines.push_back(std::move(m_buffers[0][size_t(ringIndex(row, false))]));
    }

    // The screen shows the last lines, and always the cursor's.
    const int total = int(lines.size());
    int top = std::max(0, total - rows);
    if (cursor && position.row < top)
        top = position.row;
    const int firstKept = std::max(0, top - m_scrollback.limit());
    m_scrollback.clear();
    for (int i = firstKept; i < top; ++i)
        pushScrollback(lines[size_t(i)]);

    std::vector<TerminalLine> screen;
    screen.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        const int index = top + row;
        // Past the end of the list an empty line is taken, which fitToWidth pads with blanks.
        TerminalLine line = index < total ? std::move(lines[size_t(index)]) : TerminalLine{};
        fitToWidth(line, columns);
        screen.push_back(std::move(line));
    }
    m_buffers[0] = std::move(screen);
    if (cursor)
        *cursor = {position.row - top, std::min(position.column, columns - 1)};
    // The saved position does not influence top, so its line may now lie in the scrollback; it is
    // then held at row 0.
    if (saved)
        *saved = {std::clamp(savedPosition.row - top, 0, rows - 1),
                  std::min(savedPosition.column, columns - 1)};
}

int TerminalScreen::lastUsedNormalRow(int atLeast) const
{
    // Goes up from the bottom and stops at the first row with content, so blank rows between texts
    // count as used.
    for (int row = m_rows - 1; row > atLeast; --row) {
        if (TerminalLineRef(normalLine(row)).usedLength() > 0)
            return row;
    }
    return atLeast;
}

// Cut (or padded) to the width: a double-width character that would lose its second half
// is blanked.
void TerminalScreen::fitToWidth(TerminalLine &line, int columns)
{
    // Cutting to 40 columns drops cell 40, so a wide character whose first half is at 39 would be
    // left without its second.
    if (line.cells.size() > size_t(columns) &&
        (line.cells[size_t(columns - 1)].attrs & TerminalAttr::Wide))
        line.cells[size_t(columns - 1)] = TerminalCell{};
    line.cells.resize(size_t(columns));
}

void TerminalScreen::resizeAlternate(int rows, int columns)
{
    std::vector<TerminalLine> lines;
    lines.reserve(size_t(rows));
    for (int row = 0; row < std::min(rows, m_rows); ++row) {
        // Rows are kept from the top and surplus ones at the bottom are dropped. The ring is read
        // with the old start, so the new list is in screen order.
        TerminalLine line = std::move(m_buffers[1][ringIndex(row, true)]);
        fitToWidth(line, columns);
        // Cut lines are not rewrapped here, so the mark that text goes on in the next line is
        // dropped.
        line.wrapped = false;
        lines.push_back(std::move(line));
    }
    while (int(lines.size()) < rows)
        lines.push_back(blankLine(columns));
    m_buffers[1] = std::move(lines);
}
