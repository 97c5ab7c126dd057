/*
 * Finds the link under one cell of a terminal line, trying the program's own link first and the
 * text second. A link id on the cell wins when its target is not empty; otherwise, in Detect mode
 * only, the whole line is turned into text and searched for addresses. Both ways report the link's
 * first and last column, inclusive.
 */
#include "terminal/TerminalLinks.h"

#include "vt/TerminalEmulator.h"
#include "vt/TerminalText.h"

#include <QRegularExpression>
#include <vector>

namespace {

const QRegularExpression &urlPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?:https?|sftp|ssh)://[^\\s<>\"'`]+|mailto:[^\\s<>\"'`]+"));
    return pattern;
}

} // namespace

std::optional<TerminalLinks::Link> TerminalLinks::at(const TerminalEmulator &emulator, qint64 line,
                                                     int column, Mode mode)
{
    if (mode == Mode::Off)
        return std::nullopt;
    const TerminalLineRef cells = emulator.lineAt(line);
    if (column < 0 || column >= cells.size)
        return std::nullopt;
    // Id 0 means the cell carries no link.
    if (const uint16_t id = cells[column].link) {
        const QString target = emulator.link(id);
        if (!target.isEmpty()) {
            // What the link shows: the run of cells around the column that carry it.
            int first = column;
            int last = column;
            while (first > 0 && cells[first - 1].link == id)
                --first;
            while (last + 1 < cells.size && cells[last + 1].link == id)
                ++last;
            const QString shown =
                TerminalText::cells(emulator.screen(), cells, first, last + 1, nullptr);
            return Link{target, shown, true, first, last};
        }
    }
    if (mode != Mode::Detect)
        return std::nullopt;
    // Maps each index in the text to its cell's column, since the two need not agree.
    std::vector<int> columns;
    const QString text = TerminalText::cells(emulator.screen(), cells, 0, cells.size, &columns);
    auto matches = urlPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const int first = columns.at(match.capturedStart());
        const int last = columns.at(match.capturedEnd() - 1);
        if (column >= first && column <= last)
            return Link{match.captured(), match.captured(), false, first, last};
    }
    return std::nullopt;
}
