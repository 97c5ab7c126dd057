#pragma once

#include <QFont>
#include <QtMath>

// A font `scale` times the size of `font`, whether its size is given in points or in pixels
// (a font from a style sheet or the offscreen platform may have only the latter).
inline QFont scaledFont(QFont font, qreal scale)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(qRound(font.pixelSize() * scale));
    return font;
}
