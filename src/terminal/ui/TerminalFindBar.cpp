#include "terminal/ui/TerminalFindBar.h"

#include "terminal/ui/TerminalView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

TerminalFindBar::TerminalFindBar(QWidget *parent)
    : QWidget(parent), m_field(new QLineEdit(this)), m_previous(new QToolButton(this)),
      m_next(new QToolButton(this))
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

void TerminalFindBar::setTerminal(TerminalView *view)
{
    m_view = view;
}

QString TerminalFindBar::text() const
{
    return m_field->text();
}

void TerminalFindBar::open()
{
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

bool TerminalFindBar::find(bool forward)
{
    if (!m_view || m_field->text().isEmpty())
        return false;
    if (!m_view->find(m_field->text(), forward)) {
        QApplication::beep();
        return false;
    }
    return true;
}

void TerminalFindBar::dismiss()
{
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    if (hadFocus && m_view)
        m_view->setFocus(Qt::OtherFocusReason);
}

void TerminalFindBar::keyPressEvent(QKeyEvent *event)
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
