/*
 * Searches the editor's text from its cursor in either direction, moving the cursor onto the match
 * and wrapping once to the other end.
 */
#include "editor/ui/EditorFindBar.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

EditorFindBar::EditorFindBar(QPlainTextEdit *text, QWidget *parent) : FindBar(parent), m_text(text)
{
}

QWidget *EditorFindBar::searched() const
{
    return m_text;
}

bool EditorFindBar::search(const QString &text, bool forward)
{
    const QTextDocument::FindFlags flags =
        forward ? QTextDocument::FindFlags() : QTextDocument::FindBackward;
    if (m_text->find(text, flags))
        return true;
    // From the other end once, as the search wraps around.
    const QTextCursor before = m_text->textCursor();
    QTextCursor start(m_text->document());
    start.movePosition(forward ? QTextCursor::Start : QTextCursor::End);
    m_text->setTextCursor(start);
    if (m_text->find(text, flags))
        return true;
    // Neither pass matched: the jump to the other end is undone, so the user's cursor and
    // selection stay put.
    m_text->setTextCursor(before);
    return false;
}
