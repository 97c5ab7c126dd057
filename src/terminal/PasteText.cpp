/*
 * Prepares clipboard text and dropped paths for sending to a terminal, and words the question
 * shown before a paste. asPaste relies on sanitized for the stripping. dropText only quotes and
 * joins, so its result still has to pass through asPaste to lose control characters.
 */
#include "terminal/PasteText.h"

#include "platform/Shell.h"
#include "platform/Text.h"

#include <QCoreApplication>

QString PasteText::sanitized(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // 0x80 to 0x9F are the C1 controls: U+009B alone can open an escape sequence, just as ESC
        // [ does.
        const bool control = u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0);
        if (!control || u == u'\t' || u == u'\r' || u == u'\n')
            clean.append(c);
    }
    return clean;
}

QString PasteText::asPaste(const QString &text, bool bracketed)
{
    const QString clean = sanitized(text);
    if (!bracketed)
        return clean;
    // The markers go on after the stripping, which would otherwise take the ESC out of them too.
    return QStringLiteral("\x1b[200~") + clean + QStringLiteral("\x1b[201~");
}

QString PasteText::dropText(const QStringList &paths)
{
    QStringList words;
    for (const QString &path : paths)
        words << Shell::quoted(path);
    return words.join(QLatin1Char(' ')) + QLatin1Char(' ');
}

QStringList PasteText::lines(const QString &text)
{
    return Text::trimmedBy(text, Text::isLineBreak).split(Text::lineBreaks());
}

QString PasteText::question(qsizetype lines, qsizetype terminals)
{
    const QString target =
        terminals > 1
            ? QCoreApplication::translate("PasteText", "%n terminals", nullptr, int(terminals))
            : QCoreApplication::translate("PasteText", "this terminal");
    return QCoreApplication::translate("PasteText", "Paste %n lines into %1?", nullptr, int(lines))
        .arg(target);
}

QString PasteText::preview(const QStringList &lines)
{
    QStringList shown;
    // A line of 70 characters stays whole; one of 71 shows 70 and the ellipsis.
    for (const QString &line : lines.mid(0, 4))
        shown << (line.size() > 70 ? line.left(70) + QStringLiteral("\u2026") : line);
    QString text = shown.join(QLatin1Char('\n'));
    if (lines.size() >= 5)
        text += QStringLiteral("\n\u2026");
    return text + QStringLiteral("\n\n") +
           QCoreApplication::translate("PasteText", "Each line runs as a command.");
}
