#pragma once

#include <QString>
#include <QStringList>

// What a paste types into a terminal, and what the paste question shows.
namespace PasteText {

// The text without control characters other than tab, carriage return and line feed:
// clipboard text or a dropped name cannot end a bracketed paste early, send control keys
// or start escape sequences in the program.
QString sanitized(const QString &text);
// The text to send as a paste: sanitized, and between the bracketed-paste markers when the
// program asked for them.
QString asPaste(const QString &text, bool bracketed);
// Dropped remote paths typed as shell words: each quoted, joined by spaces, one space after.
QString dropText(const QStringList &paths);

// The lines of clipboard text: line breaks at both ends removed, then split at every kind of
// line break, empty lines kept; at least one.
QStringList lines(const QString &text);
// "Paste 3 lines into this terminal?" / "… into 2 terminals?"
QString question(qsizetype lines, qsizetype terminals);
// The first four lines (long ones cut), "…" when more follow, and a warning.
QString preview(const QStringList &lines);

} // namespace PasteText
