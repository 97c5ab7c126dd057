#pragma once

#include "vt/TerminalCell.h"

#include <QHash>
#include <QList>
#include <QString>
#include <vector>

class TerminalEmulator;

// What a view draws, copied out of the emulator in one go while the session's lock is held,
// so that drawing needs no lock and always shows one consistent state of the screen.
class ScreenCopy {
public:
    struct Line {
        std::vector<TerminalCell> cells;
        // The text of cells that hold a cluster (a character with combining marks), by column:
        // the cluster table stays with the emulator.
        QHash<int, QString> clusters;
        bool operator==(const Line &) const = default;
    };

    // Copies rows lines of the emulator's active buffer from line top on, with the cursor and
    // the modes drawing depends on. Reuses the storage of the last copy.
    void capture(const TerminalEmulator &emulator, qint64 top, int rows);

    // The buffer's lines when the copy was made (see TerminalEmulator).
    qint64 firstLine() const { return m_firstLine; }
    qint64 screenTop() const { return m_screenTop; }
    qint64 endLine() const { return m_screenTop + m_screenRows; }
    // The session's count of changes the copy shows (TerminalSession::generation).
    quint64 generation() const { return m_generation; }
    void setGeneration(quint64 generation) { m_generation = generation; }

    qint64 top() const { return m_top; }
    int rows() const { return int(m_lines.size()); }
    const Line &line(int row) const { return m_lines[size_t(row)]; }
    // The text a cell shows (empty for nothing or the second half of a wide character).
    QString cellText(int row, int column) const;

    TerminalPosition cursor() const { return m_cursor; }
    // The cursor's row in this frame, or -1 when it lies outside.
    int cursorRow() const;
    bool cursorVisible() const { return m_cursorVisible; }
    int cursorStyleRequest() const { return m_cursorStyle; }
    bool reverseVideo() const { return m_reverseVideo; }
    // Whether the program asked for mouse reports.
    bool mouseReported() const { return m_mouseReported; }

    // Rows whose cells differ from the same row of other, with the rows the cursor leaves and
    // enters; every row when the two show different parts of the buffer or other modes.
    QList<int> changedRows(const ScreenCopy &other) const;

private:
    qint64 m_top = 0;
    qint64 m_firstLine = 0;
    qint64 m_screenTop = 0;
    int m_screenRows = 0;
    quint64 m_generation = 0;
    std::vector<Line> m_lines;
    TerminalPosition m_cursor;
    qint64 m_cursorLine = -1;
    bool m_cursorVisible = false;
    int m_cursorStyle = 0;
    bool m_reverseVideo = false;
    bool m_mouseReported = false;
};
