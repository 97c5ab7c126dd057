/*
 * Builds a QString from a terminal line's cells, left to right, optionally noting the column
 * behind each UTF-16 unit.
 */
#include "vt/TerminalText.h"

#include "vt/TerminalScreen.h"

#include <algorithm>

namespace TerminalText {

QString cells(const TerminalScreen &screen, const TerminalLineRef &line, int from, int to,
              std::vector<int> *columns)
{
    from = std::max(from, 0);
    to = std::min(to, line.size);
    QString text;
    // A range that starts past the line's end makes to - from negative; the loop then adds
    // nothing.
    text.reserve(std::max(0, to - from));
    for (int column = from; column < to; ++column) {
        const TerminalCell &cell = line[column];
        if (cell.attrs & TerminalAttr::WideTail)
            continue;
        const qsizetype before = text.size();
        if (cell.ch == 0) {
            text += QLatin1Char(' ');
        } else if (cell.ch < 0x10000) {
            text += QChar(char16_t(cell.ch));
        } else {
            const std::u32string cluster = screen.cellText(cell);
            text += QString::fromUcs4(cluster.data(), qsizetype(cluster.size()));
        }
        if (columns) {
            // A character outside the BMP at column 3 takes two units and records 3 twice. Entries
            // are appended, so columns must arrive empty for its indexes to match text.
            for (qsizetype i = before; i < text.size(); ++i)
                columns->push_back(column);
        }
    }
    return text;
}

QString line(const TerminalScreen &screen, const TerminalLineRef &line)
{
    return cells(screen, line, 0, line.usedLength());
}

} // namespace TerminalText
