#include "app/OutputFileName.h"

namespace OutputFileName {

QString make(const QString &title, const QDateTime &at)
{
    QString safe = title;
    for (QChar &c : safe) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control)
            c = QLatin1Char('-');
    }
    // toString with a format is locale independent: the digits and separators are fixed.
    return safe + QLatin1Char(' ') + at.toString(QStringLiteral("yyyy-MM-dd HH.mm")) +
           QStringLiteral(".txt");
}

} // namespace OutputFileName
