#pragma once

#include <QByteArray>

// A program's output as terminals see it in daily use, made up for the benchmarks: lines of
// all lengths (short, up to a screen wide, and long ones that wrap), words in ASCII, accented
// Latin, Greek, and double-width CJK and emoji, coloured with the 16 colours, the 256-colour
// palette and true colour, bold and underlined, ended with CR LF. The same seed gives the
// same bytes.
QByteArray mixedStream(qsizetype size, unsigned seed = 1);

// A plain text file as cat shows it: lines whose lengths are drawn as above, of ASCII words
// only, with no escape sequences, ended with LF alone (the terminal's line discipline adds the
// CR).
QByteArray plainStream(qsizetype size, unsigned seed = 1);
