#include "files/ui/DropBorder.h"

#include "files/FileDropDelegate.h"

#include <QEvent>
#include <QPainter>

DropBorder::DropBorder(QWidget *column) : QWidget(column)
{
    setObjectName(QStringLiteral("dropBorder"));
    // Clicks, drags and drops go to the list underneath (childAt() passes over it).
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(column->rect());
    column->installEventFilter(this);
    hide();
}

void DropBorder::follow(FileDropDelegate *drop)
{
    if (m_drop)
        disconnect(m_drop, nullptr, this, nullptr);
    m_drop = drop;
    if (!drop) {
        hide();
        return;
    }
    const auto changed = [this] { showFor(m_drop && m_drop->active()); };
    connect(drop, &FileDropDelegate::activeChanged, this, changed);
    connect(drop, &FileDropDelegate::targetChanged, this, changed);
    connect(drop, &QObject::destroyed, this, &QWidget::hide);
    changed();
}

void DropBorder::showFor(bool active)
{
    setVisible(active && m_drop && !m_drop->target());
}

bool DropBorder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void DropBorder::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Children added to the column since are drawn above it otherwise.
    raise();
}

void DropBorder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor accent = palette().color(QPalette::Highlight);
    // Drawn inside the edges, so the whole width shows even at the window's border.
    const QRect r = rect();
    painter.fillRect(QRect(r.left(), r.top(), r.width(), Width), accent);
    painter.fillRect(QRect(r.left(), r.bottom() - Width + 1, r.width(), Width), accent);
    painter.fillRect(QRect(r.left(), r.top(), Width, r.height()), accent);
    painter.fillRect(QRect(r.right() - Width + 1, r.top(), Width, r.height()), accent);
}
