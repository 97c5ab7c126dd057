#pragma once

#include <QPointF>
#include <QWidget>

class SplitShare;

// The line between the two parts of a split: 1 pixel thick in the separator colour, lying
// in the middle of a band 9 pixels thick that takes the pointer. Over the band the pointer
// becomes a resize cursor; dragging the band moves the line (the share shows the drag without
// storing it until the drag ends); a double click sets the share back to even. The split that
// owns the line places it and tells it the whole size along the split axis.
class SplitLine : public QWidget {
    Q_OBJECT
public:
    // The thickness of the band that takes the pointer.
    static constexpr int Band = 9;

    // vertical: the split stacks its parts, so the line is horizontal and is dragged up and
    // down. reversed: the share belongs to the part after the line.
    SplitLine(bool vertical, bool reversed, SplitShare *share, QWidget *parent);
    ~SplitLine() override;

    bool isVertical() const { return m_vertical; }
    bool isReversed() const { return m_reversed; }
    void setReversed(bool reversed) { m_reversed = reversed; }
    // The whole size of the split along its axis, that a drag's distance is a part of.
    double total() const { return m_total; }
    void setTotal(double total) { m_total = total; }
    // Whether the pointer is over the band.
    bool hovering() const { return m_hovering; }

    // Puts the line at at along the split axis (the band centred on it), as long as length
    // across it, over the parts.
    void place(int at, int length);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void setHovering(bool hovering);

    bool m_vertical;
    bool m_reversed;
    SplitShare *m_share;
    double m_total = 0.0;
    bool m_hovering = false;
    // The press a drag may start from, in global coordinates (their differences are the
    // window's), and the stored share at that moment.
    bool m_pressed = false;
    bool m_dragStarted = false;
    QPointF m_pressAt;
    double m_startShare = 0.0;
};
