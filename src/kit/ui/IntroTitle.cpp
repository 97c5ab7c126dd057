/*
 * Sets up a label as a centred, word-wrapped heading in bold 22-point type with 8 of space below.
 */
#include "kit/ui/IntroTitle.h"

IntroTitle::IntroTitle(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont heading = font();
    heading.setPointSizeF(22);
    heading.setBold(true);
    setFont(heading);
    setContentsMargins(0, 0, 0, 8);
}
