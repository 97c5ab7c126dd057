/*
 * Turns two points into a half-open range of cells, and that range into text. The anchor and
 * extent hold the points as given; update() derives start and end from them by mode, widening to
 * words or logical lines, while select() sets the range directly. Points carry absolute line
 * numbers and cells are read from the emulator when needed, so lines dropped from the scrollback
 * can leave the range without its cells, which isStale() reports.
 */
#include "vt/TerminalSelection.h"

#include "vt/TerminalEmulator.h"
#include "vt/TerminalText.h"

#include <algorithm>

namespace {

bool isWordCharacter(char32_t ch)
{
    if (ch == 0 || ch == U' ')
        return false;
    // Tested before the letter lookup below, so a cluster counts as part of a word whatever
    // characters it holds.
    if (ch >= TerminalClusterBase)
        return true;
    // The bound on ch keeps the cast to char16_t from cutting a larger character down to one of
    // these.
    if (ch < 0x80 && QStringView(u"_-./~@:%+#?&=").contains(QChar(char16_t(ch))))
        return true;
    return QChar::isLetterOrNumber(ch);
}

} // namespace

void TerminalSelection::start(TerminalPoint point, Mode mode)
{
    m_active = true;
    m_mode = mode;
    m_anchor = m_extent = point;
    update();
}

void TerminalSelection::extend(TerminalPoint point)
{
    if (!m_active)
        return;
    m_extent = point;
    update();
}

void TerminalSelection::select(TerminalPoint start, TerminalPoint end)
{
    m_active = true;
    m_mode = Mode::Character;
    // Does not go through update(), which would add one to the end column and take in a cell
    // beyond the exclusive end.
    m_start = m_anchor = start;
    m_end = m_extent = end;
}

void TerminalSelection::clear()
{
    m_active = false;
    m_start = m_end = {};
}

bool TerminalSelection::contains(qint64 line, int column) const
{
    if (isEmpty())
        return false;
    const TerminalPoint point{line, column};
    return point >= m_start && point < m_end;
}

bool TerminalSelection::isStale() const
{
    return m_active && (m_start.line < m_emulator.firstLine() || m_end.line > m_emulator.endLine());
}

void TerminalSelection::update()
{
    // Ordered by line, then column, so dragging backwards gives the same range as dragging
    // forwards.
    TerminalPoint first = std::min(m_anchor, m_extent);
    TerminalPoint last = std::max(m_anchor, m_extent);
    switch (m_mode) {
    case Mode::Character:
        m_start = first;
        m_end = {last.line, last.column + 1};
        if (m_anchor == m_extent)
            m_end = m_start; // a click selects nothing until the pointer moves
        break;
    case Mode::Word:
        // Both outer ends are widened, so the word under the anchor stays selected whole whichever
        // way the pointer moves.
        m_start = wordStart(first);
        m_end = wordEnd(last);
        break;
    case Mode::Line:
        m_start = {logicalStart(first.line), 0};
        m_end = {logicalEnd(last.line), m_emulator.columns()};
        break;
    }
}

qint64 TerminalSelection::logicalStart(qint64 line) const
{
    while (line > m_emulator.firstLine() && m_emulator.lineAt(line - 1).wrapped)
        --line;
    return line;
}

qint64 TerminalSelection::logicalEnd(qint64 line) const
{
    while (line + 1 < m_emulator.endLine() && m_emulator.lineAt(line).wrapped)
        ++line;
    return line;
}

std::optional<TerminalCell> TerminalSelection::cellAt(TerminalPoint point) const
{
    const TerminalLineRef line = m_emulator.lineAt(point.line);
    if (point.column < 0 || point.column >= line.size)
        return std::nullopt;
    return line[point.column];
}

// Steps over word characters, across lines the program wrapped.
TerminalPoint TerminalSelection::wordStart(TerminalPoint point) const
{
    std::optional<TerminalCell> cell = cellAt(point);
    // On the second half of a wide character, steps back to the first, which carries the
    // character; point moves along, so a returned start never splits the pair.
    if (cell && (cell->attrs & TerminalAttr::WideTail) && point.column > 0)
        cell = cellAt({point.line, --point.column});
    if (!cell || !isWordCharacter(cell->ch))
        return point;
    for (;;) {
        TerminalPoint previous{point.line, point.column - 1};
        if (previous.column < 0) {
            if (point.line <= m_emulator.firstLine() || !m_emulator.lineAt(point.line - 1).wrapped)
                return point;
            // An empty previous line gives column -1 here; cellAt() then returns nothing and the
            // word starts at point.
            previous = {point.line - 1, m_emulator.lineAt(point.line - 1).size - 1};
        }
        std::optional<TerminalCell> before = cellAt(previous);
        if (before && (before->attrs & TerminalAttr::WideTail) && previous.column > 0)
            before = cellAt({previous.line, --previous.column});
        if (!before || !isWordCharacter(before->ch))
            return point;
        point = previous;
    }
}

TerminalPoint TerminalSelection::wordEnd(TerminalPoint point) const
{
    std::optional<TerminalCell> cell = cellAt(point);
    if (cell && (cell->attrs & TerminalAttr::WideTail) && point.column > 0)
        cell = cellAt({point.line, --point.column});
    const int width = cell && (cell->attrs & TerminalAttr::Wide) ? 2 : 1;
    // A cell outside any word is selected alone: a blank in column 4 gives [4, 5), a wide symbol
    // [4, 6).
    if (!cell || !isWordCharacter(cell->ch))
        return {point.line, point.column + width};
    TerminalPoint end{point.line, point.column + width};
    for (;;) {
        const TerminalLineRef line = m_emulator.lineAt(end.line);
        if (end.column >= line.size) {
            if (!line.wrapped || end.line + 1 >= m_emulator.endLine())
                return end;
            end = {end.line + 1, 0};
            continue;
        }
        const TerminalCell &next = line[end.column];
        // A second half is passed over whatever its character, or a word would end in the middle
        // of a wide character.
        if (!isWordCharacter(next.ch) && !(next.attrs & TerminalAttr::WideTail))
            return end;
        ++end.column;
    }
}

QString TerminalSelection::text() const
{
    if (isEmpty())
        return {};
    QString text;
    const TerminalScreen &screen = m_emulator.screen();
    for (qint64 number = m_start.line; number <= m_end.line; ++number) {
        const TerminalLineRef line = m_emulator.lineAt(number);
        const int from = number == m_start.line ? m_start.column : 0;
        int to = number == m_end.line ? m_end.column : line.size;
        // A line that runs on into the next is copied up to its full size, since blanks at the
        // wrap belong to the text. Other lines lose their blank end, which also trims the
        // full-width end column of Line mode.
        const bool joined = line.wrapped && number < m_end.line;
        if (!joined)
            to = std::min(to, line.usedLength());
        text += TerminalText::cells(screen, line, from, to);
        if (number < m_end.line && !joined)
            text += QLatin1Char('\n');
    }
    return text;
}
