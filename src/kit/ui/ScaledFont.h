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

// The callout size beside `font`: a little smaller than body text (12 against 13), for a hint
// under a control or a column of codes.
inline QFont calloutFont(const QFont &font)
{
    return scaledFont(font, 12.0 / 13.0);
}
