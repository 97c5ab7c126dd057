/*
 * Turns the check boxes under a root widget into switches. applyWithin() creates a style and a
 * watcher, both owned by the root; the watcher walks the existing tree, then follows child events
 * to reach widgets added later. The style changes the indicator's size and drawing and passes
 * other requests to the style it wraps.
 */
#include "kit/ui/SwitchStyle.h"

#include <QCheckBox>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QStyleOption>

namespace {

// Watches a tree of widgets and hands every check box in it to the style.
class SwitchWatcher : public QObject {
public:
    SwitchWatcher(QWidget *root, QStyle *style) : QObject(root), m_style(style) { adopt(root); }

    // The event is only observed: the base filter returns false, so it still reaches the widget.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType())
                adopt(static_cast<QWidget *>(child));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void adopt(QWidget *widget)
    {
        // A check box made with its parent is only a QWidget when its parent hears of it; it
        // is one by the time it is polished.
        if (auto *box = qobject_cast<QCheckBox *>(widget); box && box->style() != m_style)
            box->setStyle(m_style);
        // This return must stay after the style check above: a box first met as a plain QWidget is
        // already in the set when it comes back polished.
        if (m_seen.contains(widget))
            return;
        m_seen.insert(widget);
        widget->installEventFilter(this);
        // Forgetting a destroyed widget matters because a new one may get the same address and
        // would otherwise be skipped. The pointer serves only as a key here.
        connect(widget, &QObject::destroyed, this, [this, widget] { m_seen.remove(widget); });
        const QList<QWidget *> children =
            widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *child : children)
            adopt(child);
    }

    QStyle *m_style;
    QSet<QWidget *> m_seen;
};

} // namespace

SwitchStyle::SwitchStyle(QObject *parent) : QProxyStyle()
{
    // The base constructor takes a style to wrap, not a parent. Given none, it wraps the
    // application's style.
    setParent(parent);
}

void SwitchStyle::applyWithin(QWidget *root)
{
    // QWidget::setStyle() takes no ownership, so the root has to own the style.
    auto *style = new SwitchStyle(root);
    new SwitchWatcher(root, style);
}

int SwitchStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                             const QWidget *widget) const
{
    switch (metric) {
    case PM_IndicatorWidth:
        return trackWidth;
    case PM_IndicatorHeight:
        return trackHeight;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void SwitchStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                QPainter *painter, const QWidget *widget) const
{
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool on = option->state & State_On;
    const bool enabled = option->state & State_Enabled;
    const QPalette &palette = option->palette;

    // Centres the track in the given rectangle: in one 40 wide starting at 0, the track starts at
    // (40 - 32) / 2 = 4.
    const QRectF track(option->rect.x() + (option->rect.width() - trackWidth) / 2.0,
                       option->rect.y() + (option->rect.height() - trackHeight) / 2.0, trackWidth,
                       trackHeight);
    const qreal radius = track.height() / 2;
    QColor trackColor = on ? palette.color(QPalette::Highlight) : palette.color(QPalette::Mid);
    QColor knobColor = Qt::white;
    if (!enabled) {
        trackColor.setAlphaF(0.4);
        knobColor.setAlphaF(0.7);
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(trackColor);
    painter->drawRoundedRect(track, radius, radius);

    const qreal inset = 2;
    const qreal knob = track.height() - 2 * inset;
    // The knob is 18 - 2 * 2 = 14 across. For a track starting at 0 its left edge is at 2 when off
    // and at 32 - 2 - 14 = 16 when on.
    const qreal x = on ? track.right() - inset - knob : track.left() + inset;
    painter->setBrush(knobColor);
    painter->drawEllipse(QRectF(x, track.top() + inset, knob, knob));

    if (option->state & State_HasFocus) {
        QPen focus(palette.color(QPalette::Highlight));
        focus.setWidthF(1.5);
        painter->setPen(focus);
        painter->setBrush(Qt::NoBrush);
        // The radius grows by the same 1.5 as the rectangle, which keeps the ring parallel to the
        // track.
        painter->drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    }
    painter->restore();
}
