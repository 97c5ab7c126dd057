/*
 * Takes a snapshot of some buffer rows with the cursor and the drawing modes, then answers from it
 * alone what a cell shows and which rows differ from another snapshot. The text of cluster cells
 * is looked up during capture, because the cell itself holds just a key into the emulator's table.
 */
#include "terminal/ScreenCopy.h"

#include "vt/TerminalEmulator.h"
#include "vt/TerminalScreen.h"

void ScreenCopy::capture(const TerminalEmulator &emulator, qint64 top, int rows)
{
    m_top = top;
    m_lines.resize(size_t(qMax(0, rows)));
    const TerminalScreen &screen = emulator.screen();
    for (int row = 0; row < rows; ++row) {
        Line &copy = m_lines[size_t(row)];
        const TerminalLineRef line = emulator.lineAt(top + row);
        copy.cells.assign(line.begin(), line.end());
        // The line is reused from the last capture, whose clusters would otherwise linger and make
        // equal rows compare as different.
        copy.clusters.clear();
        for (int column = 0; column < line.size; ++column) {
            if (line[column].ch >= TerminalClusterBase) {
                const std::u32string text = screen.cellText(line[column]);
                copy.clusters.insert(column,
                                     QString::fromUcs4(text.data(), qsizetype(text.size())));
            }
        }
    }
    m_firstLine = emulator.firstLine();
    m_screenTop = emulator.screenTop();
    m_screenRows = emulator.rows();
    m_cursor = emulator.cursor();
    m_cursorLine = emulator.screenTop() + m_cursor.row;
    m_cursorVisible = emulator.cursorVisible();
    m_cursorStyle = emulator.cursorStyleRequest();
    m_reverseVideo = emulator.reverseVideo();
    m_mouseReported = emulator.mouseMode() != TerminalEmulator::MouseMode::None;
}

QString ScreenCopy::cellText(int row, int column) const
{
    const Line &line = m_lines[size_t(row)];
    const TerminalCell &cell = line.cells[size_t(column)];
    if (cell.ch >= TerminalClusterBase)
        return line.clusters.value(column);
    if (cell.ch == 0 || (cell.attrs & TerminalAttr::WideTail))
        return {};
    const char32_t ch = cell.ch;
    return QString::fromUcs4(&ch, 1);
}

int ScreenCopy::cursorRow() const
{
    const qint64 row = m_cursorLine - m_top;
    return row >= 0 && row < rows() ? int(row) : -1;
}

QList<int> ScreenCopy::changedRows(const ScreenCopy &other) const
{
    QList<int> changed;
    if (m_top != other.m_top || rows() != other.rows() || m_reverseVideo != other.m_reverseVideo) {
        for (int row = 0; row < rows(); ++row)
            changed.append(row);
        return changed;
    }
    const bool cursorMoved = m_cursorLine != other.m_cursorLine || !(m_cursor == other.m_cursor) ||
                             m_cursorVisible != other.m_cursorVisible ||
                             m_cursorStyle != other.m_cursorStyle;
    for (int row = 0; row < rows(); ++row) {
        // The cells do not record the cursor, so the rows it leaves and enters are added here; a
        // cursor outside the copy gives -1 and matches no row.
        const bool cursorHere = cursorMoved && (row == cursorRow() || row == other.cursorRow());
        if (cursorHere || !(m_lines[size_t(row)] == other.m_lines[size_t(row)]))
            changed.append(row);
    }
    return changed;
}
