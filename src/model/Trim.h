#pragma once

#include <QString>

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

// Without spaces and tabs at either end; line breaks stay.
inline QString trimmedBlanks(const QString &text)
{
    return trimmedBy(text, [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    });
}
