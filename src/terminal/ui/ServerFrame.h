#pragma once

#include <QColor>
#include <QWidget>

// The server's colour around a pane: a line along the pane's edges, its bottom corners
// rounded like the window's corners that the pane touches. It lies over the pane and lets
// every click through.
class ServerFrame : public QWidget {
    Q_OBJECT
public:
    explicit ServerFrame(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    void setBottomCorners(qreal leading, qreal trailing);
    qreal leadingCorner() const { return m_leading; }
    qreal trailingCorner() const { return m_trailing; }

    // The stroke, centred on the outline, so half of it shows inside the pane.
    static constexpr qreal Stroke = 8;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    qreal m_leading = 0;
    qreal m_trailing = 0;
};
