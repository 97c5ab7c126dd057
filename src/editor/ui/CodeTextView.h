#pragma once

#include "platform/AwaitGuard.h"

#include <QPlainTextEdit>

namespace QCoro {
template <typename T> class Task;
}

// The editor's text: plain text with undo, the platform's wrapping, 6 by 8 pixels of room
// around it. Its contents are read in the editor's form (rawText(): blocks joined by LF), which
// keeps every character the file had (toPlainText() would turn U+00A0 into a space).
//
// A large loaded text would hold the window while the view splits it into its blocks: its
// first lines show at once, and the whole document is made on the reading pool and swapped
// in when it is ready. Meanwhile the view is read-only. Freeing it would hold the window as
// much: when the view goes, the reading pool frees it.
class CodeTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    // A text of at most this many characters goes into the view at once.
    static constexpr qsizetype PieceChars = 8 * 1024;

    explicit CodeTextView(QWidget *parent = nullptr);
    ~CodeTextView() override;

    // The whole text, each block break as LF.
    QString rawText() const;
    // Replaces the text as loaded: no undo step and no change is announced (loading is not an
    // edit). A text of at most PieceChars characters is in the view when this returns; a
    // longer one shows its first lines then and is in whole a little later (loaded() then
    // tells); a later load() replaces it.
    void load(const QString &text);
    // The text of the last load() is not in the view whole yet.
    bool isLoading() const { return m_loading; }

Q_SIGNALS:
    // The user changed the text (typing, pasting, undo); not sent by load().
    void edited();
    // The whole text of the last load() is in the view, and it may be edited.
    void loaded();

private:
    // Makes the document of text off the main thread and shows it, unless another load came
    // meanwhile.
    QCoro::Task<void> made(QString text, quint64 load);
    // Takes document as the view's own.
    void adopt(QTextDocument *document);
    void finishLoad();

    bool m_loading = false;
    // Counts the loads, so that a document made for an earlier one is dropped.
    quint64 m_load = 0;
    // Last: goes first.
    AwaitGuard m_guard;
};
