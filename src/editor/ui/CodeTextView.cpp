#include "editor/ui/CodeTextView.h"

#include "editor/EditorText.h"

#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

CodeTextView::CodeTextView(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("codeText"));
    setUndoRedoEnabled(true);
    setTabChangesFocus(false);
    // Room around the text: 6 pixels beside it, 8 above and below.
    document()->setDocumentMargin(0);
    setViewportMargins(6, 8, 6, 8);
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_loading)
            Q_EMIT edited();
    });
}

QString CodeTextView::rawText() const
{
    return EditorText::fromView(document()->toRawText());
}

void CodeTextView::load(const QString &text)
{
    ++m_load;
    m_loading = true;
    // Clearing empties the undo stack: undo can't go back past the file as read. The pieces
    // leave no undo steps, and nobody types between them.
    setPlainText(QString());
    setUndoRedoEnabled(false);
    setReadOnly(true);
    m_pending = text;
    m_appended = 0;
    if (appendPiece()) {
        QTimer::singleShot(0, this, [this, load = m_load] {
            if (load == m_load)
                appendTurn();
        });
        return;
    }
    finishLoad();
}

bool CodeTextView::appendPiece()
{
    const qsizetype size = m_pending.size();
    if (m_appended >= size)
        return false;
    qsizetype end = std::min(size, m_appended + PieceChars);
    if (end < size) {
        // Cut before a line break, so that each piece adds whole lines; a line longer than a
        // piece is cut between two characters, never inside a surrogate pair.
        const qsizetype lineBreak = m_pending.lastIndexOf(u'\n', end);
        if (lineBreak > m_appended)
            end = lineBreak;
        else if (m_pending.at(end - 1).isHighSurrogate())
            --end;
    }
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringView(m_pending).mid(m_appended, end - m_appended).toString());
    m_appended = end;
    return m_appended < size;
}

void CodeTextView::appendTurn()
{
    QElapsedTimer turn;
    turn.start();
    while (appendPiece()) {
        if (turn.elapsed() >= TurnMs) {
            QTimer::singleShot(0, this, [this, load = m_load] {
                if (load == m_load)
                    appendTurn();
            });
            return;
        }
    }
    finishLoad();
}

void CodeTextView::finishLoad()
{
    m_pending = QString();
    m_appended = 0;
    setReadOnly(false);
    setUndoRedoEnabled(true);
    document()->setModified(false);
    m_loading = false;
    Q_EMIT loaded();
}
