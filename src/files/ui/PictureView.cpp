/*
 * Keeps one pixmap and paints it centred: setPicture stores it and asks for a repaint, and
 * paintEvent draws it into the rectangle that pictureRect works out anew from the widget's current
 * size.
 */
#include "files/ui/PictureView.h"

#include <QPainter>

PictureView::PictureView(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void PictureView::setPicture(const QImage &picture)
{
    m_picture = QPixmap::fromImage(picture);
    update();
}

QRect PictureView::pictureRect() const
{
    if (m_picture.isNull())
        return {};
    // Screen pixels become logical units: 800x600 at a ratio of 2 counts as 400x300.
    QSizeF shown = QSizeF(m_picture.size()) / devicePixelRatioF();
    if (shown.width() > width() || shown.height() > height())
        shown.scale(QSizeF(size()), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), shown.toSize());
    target.moveCenter(rect().center());
    return target;
}

void PictureView::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(pictureRect(), m_picture);
}
