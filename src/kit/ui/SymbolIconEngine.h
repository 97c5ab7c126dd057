#pragma once

#include <QColor>
#include <QIcon>
#include <QIconEngine>
#include <optional>

// Draws a monochrome icon in one colour: every pixel of the source keeps its coverage and
// takes the tint. Without a fixed tint the colour is read from the application's palette each
// time the icon is drawn (the text colour, the highlighted text colour for selected items and
// the disabled text colour for disabled ones), so an icon follows a palette switch.
class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(const QIcon &source, std::optional<QColor> tint);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;
    QString iconName() override;
    bool isNull() override;

    // The colour the icon is drawn in for a mode.
    QColor color(QIcon::Mode mode) const;

private:
    QIcon source;
    std::optional<QColor> tint;
};
