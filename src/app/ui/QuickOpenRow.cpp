/*
 * Draws one row with a tinted icon, a bold title and a detail text, and reports a left click on it
 * as clicked(). The labels themselves hold the texts, and title() and detail() read them back. The
 * highlight does not follow the mouse: it changes only through setHighlighted().
 */
#include "app/ui/QuickOpenRow.h"

#include "kit/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int IconSize = 16;
constexpr int VerticalSpace = 2;
constexpr int SideSpace = 14;
constexpr qreal HighlightOpacity = 0.2;
} // namespace

QuickOpenRow::QuickOpenRow(const QString &symbol, const QColor &tint, const QString &title,
                           const QString &detail, QWidget *parent)
    : QWidget(parent), m_tint(tint), m_title(new QLabel(this)), m_detail(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(SideSpace, VerticalSpace, SideSpace, VerticalSpace);

    auto *icon = new QLabel(this);
    icon->setPixmap(Symbols::icon(symbol, tint).pixmap(IconSize, IconSize));
    layout->addWidget(icon);

    // Names and paths are the user's own: shown as they are, on one line.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setText(title);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    layout->addWidget(m_title);

    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setText(detail);
    m_detail->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_detail);
    // Takes up the spare width, so the icon and the texts stay together at the leading edge.
    layout->addStretch(1);
}

QString QuickOpenRow::title() const
{
    return m_title->text();
}

QString QuickOpenRow::detail() const
{
    return m_detail->text();
}

void QuickOpenRow::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void QuickOpenRow::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_highlighted)
        return;
    QColor highlight = palette().color(QPalette::Highlight);
    highlight.setAlphaF(HighlightOpacity);
    QPainter painter(this);
    // Child widgets are painted after their parent, so the icon and the texts lie on top of this
    // translucent fill.
    painter.fillRect(rect(), highlight);
}

// Taken, so that the release comes here too.
void QuickOpenRow::mousePressEvent(QMouseEvent *event)
{
    event->setAccepted(event->button() == Qt::LeftButton);
}

void QuickOpenRow::mouseReleaseEvent(QMouseEvent *event)
{
    // While the button is held the row keeps getting the mouse, so the release can lie outside it.
    // Dragging off the row before letting go therefore cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}
