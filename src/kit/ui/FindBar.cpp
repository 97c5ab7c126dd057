/*
 * Turns clicks and keys into find(), which checks that there is a view and a text before it calls
 * the subclass's search(). Return and Escape are left unhandled by the field and so arrive at
 * keyPressEvent of the bar, its parent.
 */
#include "kit/ui/FindBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

FindBar::FindBar(QWidget *parent)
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
    // Hidden explicitly, as a child is otherwise shown along with its parent.
    hide();
}

QString FindBar::text() const
{
    return m_field->text();
}

void FindBar::open()
{
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

bool FindBar::find(bool forward)
{
    // An empty field or no view is not a failed search, so it gives false without a beep.
    if (!searched() || m_field->text().isEmpty())
        return false;
    if (!search(m_field->text(), forward)) {
        QApplication::beep();
        return false;
    }
    return true;
}

void FindBar::dismiss()
{
    // Asked before hide(), which takes the focus away from the field. It is false when the focus
    // is elsewhere or nowhere, and then the view is not given it.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    if (hadFocus && searched())
        searched()->setFocus(Qt::OtherFocusReason);
}

void FindBar::keyPressEvent(QKeyEvent *event)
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
