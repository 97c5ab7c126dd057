/*
 * Shows one line of text shortened at its start, so that the end of a long path stays readable.
 * m_text keeps the full string; the QLabel holds a copy that elide() cuts to the current width
 * after each resize and each new text.
 */
#include "app/ui/HeadElidedLabel.h"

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

QSize HeadElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

QSize HeadElidedLabel::sizeHint() const
{
    // Measured on m_text, since the label's own text is already cut and would make the hint shrink
    // along with the width.
    return {fontMetrics().horizontalAdvance(m_text), QLabel::sizeHint().height()};
}

void HeadElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void HeadElidedLabel::elide()
{
    // Line breaks inside a path would break the single line: they show as spaces.
    QString line = m_text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    setText(fontMetrics().elidedText(line, Qt::ElideLeft, contentsRect().width()));
}
