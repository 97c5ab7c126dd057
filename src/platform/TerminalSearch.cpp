/*
 * Searches the whole emulator buffer for a text and returns one match relative to a given
 * position. Rows joined by wrapping are first rebuilt as one string, so a match may span several
 * rows, and each match is mapped back to cells. All matches are gathered top to bottom before one
 * is chosen, going round at either end.
 */
#include "platform/TerminalSearch.h"

#include "platform/TerminalEmulator.h"
#include "platform/TerminalText.h"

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
        // The last row may itself be marked wrapped, so the end of the buffer also stops the loop.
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
    std::vector<Match> matches;
    for (qint64 line = emulator.firstLine(); line < emulator.endLine();) {
        qint64 next = line;
        const Logical logical = logicalLine(emulator, line, &next);
        // Advancing by one unit keeps overlapping matches: "aa" in "aaa" is found at 0 and 1.
        for (qsizetype at = logical.text.indexOf(text, 0, sensitivity); at >= 0;
             at = logical.text.indexOf(text, at + 1, sensitivity)) {
            const TerminalPoint last = logical.points[size_t(at + text.size() - 1)];
            const TerminalLineRef lastLine = emulator.lineAt(last.line);
            // The end column is exclusive: a wide character in column 4 gives 6, a narrow one 5.
            const bool wide =
                last.column < lastLine.size && (lastLine[last.column].attrs & TerminalAttr::Wide);
            matches.push_back(
                {logical.points[size_t(at)], {last.line, last.column + (wide ? 2 : 1)}});
        }
        line = next;
    }
    if (matches.empty())
        return std::nullopt;
    if (forward) {
        // Strict comparison skips a match starting exactly at `from`, so passing the current
        // match's start moves on.
        for (const Match &match : matches) {
            if (match.start > from)
                return match;
        }
        return matches.front();
    }
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        if (it->start < from)
            return *it;
    }
    return matches.back();
}

} // namespace TerminalSearch
