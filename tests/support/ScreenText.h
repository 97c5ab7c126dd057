#pragma once

#include "vt/TerminalEmulator.h"
#include "vt/TerminalScreen.h"
#include "vt/TerminalText.h"

#include <QStringList>

// The live screen of a terminal as lines of text, for tests that wait for output.
inline QString screenText(const TerminalEmulator &emulator)
{
    QStringList lines;
    for (const TerminalSnapshot::Row &row : emulator.snapshot().rows)
        lines << row.text;
    return lines.join(QLatin1Char('\n'));
}

// The active screen's rows without their blank ends, joined with '|': a whole screen in one
// comparable line.
inline QString screenRows(const TerminalEmulator &emulator)
{
    QStringList rows;
    for (int row = 0; row < emulator.rows(); ++row) {
        QString text = TerminalText::cells(emulator.screen(), emulator.screen().line(row), 0,
                                           emulator.columns());
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        rows << text;
    }
    return rows.join(QLatin1Char('|'));
}
