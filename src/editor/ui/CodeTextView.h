#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>

// The editor's text: plain text with undo, the platform's wrapping, 6 by 8 pixels of room
// around it. Its contents are read in the editor's form (rawText(): blocks joined by LF), which
// keeps every character the file had (toPlainText() would turn U+00A0 into a space).
//
// A loaded text goes in by pieces of whole lines: the first at once, the rest a few
// milliseconds' worth at each turn of the event loop, so that the window keeps answering
// while a large file fills the view. Meanwhile the view is read-only and keeps no undo steps.
class CodeTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    // At most this many characters go in at once, cut after a line where there is one.
    static constexpr qsizetype PieceChars = 8 * 1024;
    // Pieces go in for about this long in one turn of the event loop.
    static constexpr qint64 TurnMs = 4;

    explicit CodeTextView(QWidget *parent = nullptr);

    // The whole text, each block break as LF.
    QString rawText() const;
    // Replaces the text as loaded: no undo step and no change is announced (loading is not an
    // edit). A text of at most PieceChars characters is in the view when this returns; a
    // longer one follows over the next turns of the event loop (loaded() then tells), and a
    // later load() replaces what is left of it.
    void load(const QString &text);
    // Pieces of the last load() are still to go in.
    bool isLoading() const { return m_loading; }

Q_SIGNALS:
    // The user changed the text (typing, pasting, undo); not sent by load().
    void edited();
    // The whole text of the last load() is in the view, and it may be edited.
    void loaded();

private:
    // Appends the next piece of the loaded text; false once none is left.
    bool appendPiece();
    // Appends pieces for a turn, then leaves the rest to the next turn.
    void appendTurn();
    void finishLoad();

    bool m_loading = false;
    // The loaded text, and how much of it is in the view.
    QString m_pending;
    qsizetype m_appended = 0;
    // Counts the loads, so that a turn left over from an earlier one does nothing.
    quint64 m_load = 0;
};
