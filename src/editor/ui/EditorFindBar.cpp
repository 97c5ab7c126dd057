#include "editor/ui/EditorFindBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

EditorFindBar::EditorFindBar(QPlainTextEdit *text, QWidget *parent)
    : QWidget(parent), m_text(text), m_field(new QLineEdit(this)),
      m_previous(new QToolButton(this)), m_next(new QToolButton(this))
{
    setObjectName(QStringLiteral("findBar"));
    setAutoFillBackground(true);
    m_field->setObjectName(QStringLiteral("findField"));
    m_field->setPlaceholderText(tr("Find"));
    m_field->setClearButtonEnabled(true);
    m_previous->setObjectName(QStringLiteral("findPrevious"));
    m_previous->setText(tr("Previous"));
    m_next->setObjectName(QStringLiteral("findNext"));
    m_next->setText(tr("Next"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);
    row->addWidget(m_field, 1);
    row->addWidget(m_previous);
    row->addWidget(m_next);

    connect(m_previous, &QToolButton::clicked, this, [this] { find(false); });
    connect(m_next, &QToolButton::clicked, this, [this] { find(true); });
    hide();
}

void EditorFindBar::open()
{
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

bool EditorFindBar::find(bool forward)
{
    const QString wanted = m_field->text();
    if (!m_text || wanted.isEmpty())
        return false;
    const QTextDocument::FindFlags flags =
        forward ? QTextDocument::FindFlags() : QTextDocument::FindBackward;
    if (m_text->find(wanted, flags))
        return true;
    // From the other end once, as the search wraps around.
    const QTextCursor before = m_text->textCursor();
    QTextCursor start(m_text->document());
    start.movePosition(forward ? QTextCursor::Start : QTextCursor::End);
    m_text->setTextCursor(start);
    if (m_text->find(wanted, flags))
        return true;
    m_text->setTextCursor(before);
    QApplication::beep();
    return false;
}

void EditorFindBar::dismiss()
{
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    if (hadFocus && m_text)
        m_text->setFocus(Qt::OtherFocusReason);
}

void EditorFindBar::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        dismiss();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        find(!(event->modifiers() & Qt::ShiftModifier));
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
