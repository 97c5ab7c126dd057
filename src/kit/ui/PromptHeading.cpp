/*
 * Appends a bold title label and a word-wrapped message label to the end of the given column; both
 * belong to the prompt and can be looked up by the object names set here.
 */
#include "kit/ui/PromptHeading.h"

#include <QLabel>
#include <QVBoxLayout>

QLabel *addPromptHeading(QVBoxLayout *column, const QString &title, const QString &message,
                         QWidget *prompt)
{
    auto *heading = new QLabel(title, prompt);
    heading->setObjectName(QStringLiteral("title"));
    heading->setTextFormat(Qt::PlainText);
    QFont headline = heading->font();
    headline.setBold(true);
    heading->setFont(headline);
    column->addWidget(heading);

    auto *text = new QLabel(message, prompt);
    text->setObjectName(QStringLiteral("message"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    column->addWidget(text);
    return text;
}
