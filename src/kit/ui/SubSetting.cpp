/*
 * Builds one row from an arrow, a title, a stretch and a column of fixed width that holds the
 * control. The constructor does this once; afterwards changeEvent() redraws the arrow alone, whose
 * colour and size are fixed in its pixmap.
 */
#include "kit/ui/SubSetting.h"

#include "kit/ui/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

SubSetting::SubSetting(const QString &title, QWidget *control, QWidget *parent)
    : QWidget(parent), m_control(control)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);

    m_arrow = new QLabel(this);
    // A mark, not content: screen readers read the title.
    m_arrow->setAccessibleName(QString());
    m_arrow->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_arrow, 0, Qt::AlignVCenter);

    auto *label = new QLabel(title, this);
    // A label guesses the format by default, so a title that looks like markup would be rendered
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addStretch(1);

    m_column = new QWidget(this);
    m_column->setFixedWidth(controlColumnWidth);
    auto *column = new QHBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    // Without a control the column stays, empty, and keeps its width.
    if (control) {
        control->setParent(m_column);
        column->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    layout->addWidget(m_column, 0, Qt::AlignVCenter);

    drawArrow();
}

void SubSetting::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        drawArrow();
}

void SubSetting::drawArrow()
{
    // The arrow's square is as tall as a line of the row's font, and is reserved even when no icon
    // is found.
    const int side = fontMetrics().height();
    m_arrow->setFixedSize(side, side);
    // In the secondary text colour.
    const QIcon icon = Symbols::icon(QStringLiteral("arrow.turn.down.right"),
                                     palette().color(QPalette::PlaceholderText));
    if (icon.isNull())
        m_arrow->clear();
    else
        m_arrow->setPixmap(icon.pixmap(QSize(side, side), devicePixelRatioF()));
}
