#pragma once

#include "vt/TerminalCell.h"

#include <QString>
#include <QtGlobal>
#include <optional>

class TerminalEmulator;

// A cell of the emulator's active buffer by absolute line number (see TerminalEmulator).
struct TerminalPoint {
    qint64 line = 0;
    int column = 0;
    auto operator<=>(const TerminalPoint &) const = default;
};

// The text the user selects with the mouse: from the cell where the press was (the anchor)
// to the cell under the pointer, by characters, by words (double click) or by whole lines
// (triple click). Lines the program wrapped count as one line for words and lines, and copy
// without a line break.
class TerminalSelection {
public:
    enum class Mode { Character, Word, Line };

    explicit TerminalSelection(const TerminalEmulator &emulator) : m_emulator(emulator) {}

    void start(TerminalPoint point, Mode mode);
    void extend(TerminalPoint point);
    // Selects [start, end) exactly, as a found match is shown.
    void select(TerminalPoint start, TerminalPoint end);
    void clear();

    bool isEmpty() const { return !m_active || m_start >= m_end; }
    TerminalPoint start() const { return m_start; }
    TerminalPoint end() const { return m_end; } // exclusive
    bool contains(qint64 line, int column) const;
    // The lines it covers were dropped from the scrollback, or changed with a resize.
    bool isStale() const;

    QString text() const;

private:
    void update();
    TerminalPoint wordStart(TerminalPoint point) const;
    TerminalPoint wordEnd(TerminalPoint point) const;
    // A copy: a scrollback line's cells last only as long as the line read.
    std::optional<TerminalCell> cellAt(TerminalPoint point) const;
    qint64 logicalStart(qint64 line) const;
    qint64 logicalEnd(qint64 line) const;

    const TerminalEmulator &m_emulator;
    bool m_active = false;
    Mode m_mode = Mode::Character;
    TerminalPoint m_anchor;
    TerminalPoint m_extent;
    TerminalPoint m_start;
    TerminalPoint m_end;
};
