#pragma once

#include <QByteArray>
#include <QString>

// The text saved for a terminal's output: the bytes read as UTF-8 (invalid sequences
// replaced), every line without its trailing white space, no blank lines at the end, and
// exactly one line feed after the last line. Output with no text at all gives a single line
// feed.
QString transcript(const QByteArray &output);
