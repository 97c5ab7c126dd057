#include "kit/ui/HeadElidedLabel.h"

#include "platform/Text.h"

#include <QResizeEvent>

HeadElidedLabel::HeadElidedLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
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
    // A line break would break the single line, and a direction override would reorder what
    // follows: each such character shows as a replacement mark, so that the line still shows
    // that something is there.
    QString line = m_text;
    for (QChar &c : line) {
        if (Text::isLineBreak(c) || Text::isInvisibleControl(c.unicode()))
            c = QChar(QChar::ReplacementCharacter);
    }
    setText(fontMetrics().elidedText(line, m_mode, contentsRect().width()));
}
