#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Text helpers that know nothing of where the text comes from.
namespace Text {

// The text without the characters that `drop` accepts at either end.
template <typename Predicate> QString trimmedBy(const QString &text, Predicate drop)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && drop(text.at(start)))
        ++start;
    while (end > start && drop(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The text as a tooltip that shows it literally (none for no text). Tooltips have no
// plain-text setting: text from outside (a remote file name, a link's target) holding
// something like a tag would be drawn as rich text and could show something else.
inline QString literalToolTip(const QString &text)
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped());
}

// Without spaces and tabs at either end; line breaks stay.
inline QString trimmedBlanks(const QString &text)
{
    return trimmedBy(text, [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    });
}

// The characters that end a line: line feed, vertical tab, form feed, carriage return, next
// line, line separator and paragraph separator.
inline bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// The controls of the text direction (Unicode's Bidi_Control): the Arabic letter mark, the
// left-to-right and right-to-left marks, the embeddings, overrides and isolates.
inline bool isDirectionControl(char32_t c)
{
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Characters that show nothing yet change what a line shows: C0 and C1 controls (line breaks
// and tabs among them) and the marks and overrides of the text direction.
inline bool isInvisibleControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || isDirectionControl(c);
}

// The text without the invisible controls above (line breaks and tabs among them), as a name
// shown on one line.
inline QString withoutInvisibleControls(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!isInvisibleControl(c.unicode()))
            kept.append(c);
    }
    return kept;
}

// The text as one line of plain text: a line break would break it and a direction override
// would reorder what follows, so each such character shows as a replacement mark, and the line
// still shows that something is there.
inline QString oneLine(QString text)
{
    for (QChar &c : text) {
        if (isLineBreak(c) || isInvisibleControl(c.unicode()))
            c = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

// Splits at every character the predicate accepts, dropping empty pieces.
template <typename Predicate> QStringList splitBy(const QString &text, Predicate separator)
{
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || separator(text.at(i))) {
            if (i > start)
                pieces.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

// Every kind of line break as a pattern for QString::split: LF, VT, FF, CR, CR LF, NEL, LS,
// PS.
inline const QRegularExpression &lineBreaks()
{
    static const QRegularExpression pattern(QStringLiteral("\r\n|[\n\v\f\r\u0085\u2028\u2029]"));
    return pattern;
}

} // namespace Text
