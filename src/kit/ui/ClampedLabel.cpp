/*
 * Wraps the full text with QTextLayout and puts the result, with its own line breaks, into the
 * QLabel. m_text stays the source: text() holds only the cut version, so a change of text, mode,
 * width or font lays out m_text again. The same layout answers heightForWidth, so the height asked
 * for matches the lines shown.
 */
#include "kit/ui/ClampedLabel.h"

#include "platform/Text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

ClampedLabel::ClampedLabel(int lines, QWidget *parent) : QLabel(parent), m_lines(lines)
{
    // Patterns and names are the user's: never markup.
    setTextFormat(Qt::PlainText);
    // The breaks come from clamped(); a second wrap by QLabel could add lines.
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ClampedLabel::setFullText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setToolTip(Text::literalToolTip(text));
    refresh();
    updateGeometry();
}

void ClampedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_mode = mode;
    refresh();
}

std::pair<QString, int> ClampedLabel::clamped(int width) const
{
    // Without a usable width the text goes back uncut and counts as one line; empty text counts as
    // none.
    if (m_text.isEmpty() || width <= 0)
        return {m_text, m_text.isEmpty() ? 0 : 1};
    const QFontMetrics metrics(font());
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    qsizetype lastStart = 0;
    bool more = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // This line would be one too many: with m_lines 2 and text for five lines, the third
        // createLine() gets here with two lines stored. At 0 the limit never applies.
        if (m_lines > 0 && lines.size() == m_lines) {
            more = true;
            break;
        }
        lastStart = line.textStart();
        lines.append(m_text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    // The last line shows that the text goes on: the rest of the text, cut to the width.
    if (more && !lines.isEmpty())
        lines.last() = metrics.elidedText(m_text.mid(lastStart), m_mode, width);
    for (QString &line : lines) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
    }
    return {lines.join(QLatin1Char('\n')), int(lines.size())};
}

void ClampedLabel::refresh()
{
    setText(clamped(contentsRect().width()).first);
}

int ClampedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // An empty label still asks for one line's height.
    const int lines = std::max(1, clamped(width - margins.left() - margins.right()).second);
    return QFontMetrics(font()).lineSpacing() * lines + margins.top() + margins.bottom();
}

QSize ClampedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return {0, QFontMetrics(font()).lineSpacing() + margins.top() + margins.bottom()};
}

QSize ClampedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int width = metrics.horizontalAdvance(m_text);
    return {width, heightForWidth(width)};
}

void ClampedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refresh();
}

void ClampedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // Another font changes both where the lines break and the height they need.
    if (event->type() == QEvent::FontChange) {
        refresh();
        updateGeometry();
    }
}
