#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

// A picture in the middle of the widget, made smaller to fit it whole and never larger than
// its own size (one pixel of the picture on one pixel of the screen).
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    // Where the picture is drawn, in the widget's coordinates.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
};
