/*
 * Keeps the whole text in m_text and sets the label to a cut copy, made again when the text, the
 * mode or the width changes.
 */
#include "kit/ui/HeadElidedLabel.h"

#include "platform/Text.h"

#include <QResizeEvent>

HeadElidedLabel::HeadElidedLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // With Ignored, a long path doesn't make the layout wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void HeadElidedLabel::setFullText(const QString &text)
{
    m_text = text;
    setToolTip(Text::literalToolTip(text));
    elide();
    updateGeometry();
}

void HeadElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_mode = mode;
    elide();
}

QSize HeadElidedLabel::minimumSizeHint() const
{
    // Width 0 lets the label shrink below the text it shows now.
    return {0, QLabel::minimumSizeHint().height()};
}

QSize HeadElidedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text), QLabel::sizeHint().height()};
}

void HeadElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void HeadElidedLabel::elide()
{
    setText(fontMetrics().elidedText(Text::oneLine(m_text), m_mode, contentsRect().width()));
}
