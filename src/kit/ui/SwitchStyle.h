#pragma once

#include <QProxyStyle>

class QWidget;

// Draws check boxes as switches: a rounded track with a round knob, at the right when on.
// Everything else is drawn by the application's style.
class SwitchStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int trackWidth = 32;
    static constexpr int trackHeight = 18;

    explicit SwitchStyle(QObject *parent = nullptr);

    // Every check box inside `root`, now and added later, is drawn by one SwitchStyle that
    // lives as long as `root`.
    static void applyWithin(QWidget *root);

    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
};
