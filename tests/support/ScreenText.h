#pragma once

#include "platform/TerminalEmulator.h"

#include <QStringList>

// The live screen of a terminal as lines of text, for tests that wait for output.
inline QString screenText(const TerminalEmulator &emulator)
{
    QStringList lines;
    for (const TerminalSnapshot::Row &row : emulator.snapshot().rows)
        lines << row.text;
    return lines.join(QLatin1Char('\n'));
}
