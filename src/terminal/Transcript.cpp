#include "terminal/Transcript.h"

#include <QStringList>

namespace {

// Tab, line feed, form feed, carriage return and the Unicode space, line and paragraph
// separators. A carriage return counts, so lines that ended in CR LF lose their CR.
bool isTrailingSpace(QChar c)
{
    switch (c.unicode()) {
    case u'\t':
    case u'\n':
    case u'\f':
    case u'\r':
        return true;
    default:
        break;
    }
    switch (c.category()) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString withoutTrailingSpace(const QString &line)
{
    qsizetype end = line.size();
    while (end > 0 && isTrailingSpace(line.at(end - 1)))
        --end;
    return line.left(end);
}

} // namespace

QString transcript(const QByteArray &output)
{
    QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = withoutTrailingSpace(line);
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
