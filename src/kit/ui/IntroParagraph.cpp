/*
 * Sets up a word-wrapped QLabel once in its constructor, with 13-point text and a margin of 16
 * below it.
 */
#include "kit/ui/IntroParagraph.h"

IntroParagraph::IntroParagraph(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont body = font();
    body.setPointSizeF(13);
    setFont(body);
    setForegroundRole(QPalette::PlaceholderText);
    setContentsMargins(0, 0, 0, 16);
}
