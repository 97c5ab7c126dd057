#include "terminal/NotificationText.h"

#include <QString>
#include <QStringList>

std::optional<QString> NotificationText::notificationText(int code, const QByteArray &payload)
{
    const QString text = QString::fromUtf8(payload); // invalid bytes become U+FFFD
    if (code == 777) {
        // At most three non-empty pieces; empty ones are dropped without using up one of
        // the two splits, and the last piece keeps any further ";".
        QStringList pieces;
        qsizetype start = 0;
        while (pieces.size() < 2) {
            const qsizetype at = text.indexOf(QLatin1Char(';'), start);
            if (at < 0)
                break;
            if (at > start)
                pieces << text.mid(start, at - start);
            start = at + 1;
        }
        if (start < text.size())
            pieces << text.mid(start);
        if (pieces.isEmpty() || pieces.first() != QLatin1String("notify"))
            return std::nullopt;
        return pieces.mid(1).join(QStringLiteral(": "));
    }
    if (code == 9) {
        if (text.isEmpty() || text.startsWith(QLatin1String("4;")))
            return std::nullopt;
        return text;
    }
    return std::nullopt;
}
