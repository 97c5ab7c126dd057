#include "editor/ui/CodeTextView.h"

#include "editor/EditorText.h"

#include <QSignalBlocker>
#include <QTextDocument>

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
    m_loading = true;
    // setPlainText() clears the undo stack: undo can't go back past the file as read.
    setPlainText(text);
    m_loading = false;
}
