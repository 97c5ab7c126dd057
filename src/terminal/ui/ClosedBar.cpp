/*
 * Lays out one label and three buttons in a row and switches them between two states. showClosed()
 * and showRetrying() each set the text and the visibility of all three buttons, so either may
 * follow the other in any order. Clicks only come out as the bar's signals; the bar changes
 * nothing about itself on a click.
 */
#include "terminal/ui/ClosedBar.h"

#include "platform/Shortcuts.h"
#include "terminal/ui/BarBackground.h"
#include "terminal/ui/Typing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ClosedBar::ClosedBar(QWidget *parent)
    : QFrame(parent), m_label(new QLabel(this)),
      m_reconnect(new QPushButton(tr("Reconnect"), this)),
      m_closePane(new QPushButton(tr("Close Pane"), this)),
      m_stop(new QPushButton(tr("Stop"), this))
{
    // Otherwise QLabel guesses the format and could take a text as markup.
    m_label->setTextFormat(Qt::PlainText);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    row->addWidget(m_label);
    row->addWidget(m_reconnect);
    row->addWidget(m_closePane);
    row->addWidget(m_stop);
    // The key works in the pane (PaneView); the button shows it.
    m_reconnect->setToolTip(
        tr("Reconnect (%1)").arg(Shortcuts::Reconnect.toString(QKeySequence::NativeText)));
    for (QPushButton *button : {m_reconnect, m_closePane, m_stop})
        button->setFocusPolicy(Qt::TabFocus); // showing the bar takes no focus from the terminal
    connect(m_reconnect, &QPushButton::clicked, this, &ClosedBar::reconnect);
    connect(m_closePane, &QPushButton::clicked, this, &ClosedBar::closePane);
    connect(m_stop, &QPushButton::clicked, this, &ClosedBar::stop);
    Typing::arrowCursor(this);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ClosedBar::showClosed(bool canClose)
{
    m_label->setText(tr("Connection closed"));
    m_reconnect->setVisible(true);
    m_closePane->setVisible(canClose);
    m_stop->setVisible(false);
    // Comes after the visibility changes: the layout leaves hidden buttons out of its size hint,
    // so the bar shrinks or grows to what is shown.
    adjustSize();
}

void ClosedBar::showRetrying(int attempt, int of)
{
    // Attempt 2 of 5 reads "attempt 2 of 5": each arg() fills the lowest numbered place left.
    m_label->setText(tr("Connection lost, reconnecting (attempt %1 of %2)…").arg(attempt).arg(of));
    m_reconnect->setVisible(false);
    m_closePane->setVisible(false);
    m_stop->setVisible(true);
    adjustSize();
}

QString ClosedBar::text() const
{
    return m_label->text();
}

void ClosedBar::paintEvent(QPaintEvent *)
{
    BarBackground::paint(this);
}
