#pragma once

#include <QPlainTextEdit>

// The editor's text: plain text with undo, the platform's wrapping, 6 by 8 pixels of room
// around it. Its contents are read in the editor's form (rawText(): blocks joined by LF), which
// keeps every character the file had (toPlainText() would turn U+00A0 into a space).
class CodeTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CodeTextView(QWidget *parent = nullptr);

    // The whole text, each block break as LF.
    QString rawText() const;
    // Replaces the text as loaded: no undo step and no change is announced (loading is not an
    // edit).
    void load(const QString &text);

Q_SIGNALS:
    // The user changed the text (typing, pasting, undo); not sent by load().
    void edited();

private:
    bool m_loading = false;
};
