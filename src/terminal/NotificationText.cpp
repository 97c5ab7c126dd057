#include "terminal/NotificationText.h"

#include <QString>
#include <QStringList>

std::optional<QString> notificationText(int code, const QByteArray &payload)
{
    const QString text = QString::fromUtf8(payload); // invalid bytes become U+FFFD
    if (code == 777) {
        // At most three pieces: the last keeps any further ";".
        QStringList pieces;
        QString rest = text;
        for (int split = 0; split < 2; ++split) {
            const qsizetype at = rest.indexOf(QLatin1Char(';'));
            if (at < 0)
                break;
            pieces << rest.left(at);
            rest = rest.mid(at + 1);
        }
        pieces << rest;
        pieces.removeAll(QString());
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
