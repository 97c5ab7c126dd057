/*
 * Walks the active buffer from its oldest line, one logical line at a time: the pieces of a
 * wrapped line are joined into one string, with a parallel list that maps each UTF-16 unit back to
 * its cell. Matches in the string become cell positions through that list and are compared with
 * the starting point. Nothing is kept between calls.
 */
#include "vt/TerminalSearch.h"

#include "vt/TerminalEmulator.h"
#include "vt/TerminalText.h"

#include <vector>

namespace {

// One logical line: its text and, for each UTF-16 unit, the cell it came from.
struct Logical {
    QString text;
    std::vector<TerminalPoint> points;
};

Logical logicalLine(const TerminalEmulator &emulator, qint64 first, qint64 *next)
{
    Logical logical;
    qint64 number = first;
    for (;; ++number) {
        const TerminalLineRef line = emulator.lineAt(number);
        std::vector<int> columns;
        logical.text += TerminalText::cells(emulator.screen(), line, 0, line.size, &columns);
        for (const int column : columns)
            logical.points.push_back({number, column});
        // The buffer's last line may be marked wrapped too; stopping there keeps lineAt() within
        // the buffer.
        if (!line.wrapped || number + 1 >= emulator.endLine())
            break;
    }
    *next = number + 1;
    return logical;
}

} // namespace

namespace TerminalSearch {

std::optional<Match> find(const TerminalEmulator &emulator, const QString &text, TerminalPoint from,
                          bool forward, Qt::CaseSensitivity sensitivity)
{
    if (text.isEmpty())
        return std::nullopt;
    std::optional<Match> first, before, last;
    for (qint64 line = emulator.firstLine(); line < emulator.endLine();) {
        qint64 next = line;
        const Logical logical = logicalLine(emulator, line, &next);
        for (qsizetype at = logical.text.indexOf(text, 0, sensitivity); at >= 0;
             at = logical.text.indexOf(text, at + 1, sensitivity)) {
            const TerminalPoint end = logical.points[size_t(at + text.size() - 1)];
            const TerminalLineRef lastLine = emulator.lineAt(end.line);
            const bool wide =
                end.column < lastLine.size && (lastLine[end.column].attrs & TerminalAttr::Wide);
            // The end is exclusive: a match whose last cell is a wide character in column 5 ends
            // at column 7, which covers both halves.
            const Match match{logical.points[size_t(at)], {end.line, end.column + (wide ? 2 : 1)}};
            if (forward && match.start > from)
                return match;
            if (!first)
                first = match;
            if (match.start < from)
                before = match;
            last = match;
        }
        line = next;
    }
    // Reached by a forward search only when no match starts after `from`, so it wraps to the
    // oldest one; a backward search wraps to the newest.
    return forward ? first : before ? before : last;
}

} // namespace TerminalSearch
