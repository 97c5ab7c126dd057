/*
 * Answers whether the desktop prefers dark by asking the settings portal once over D-Bus, then
 * keeps the answer in m_dark. The constructor subscribes to changes before that first read, and
 * both paths decode their value through isDark. Later signals replace the stored answer and are
 * passed on only when it differs.
 */
#include "app/ColorSchemePortal.h"

#include "platform/Logging.h"
#include "platform/MainThread.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>

ColorSchemePortal::ColorSchemePortal(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
    if (m_bus.isConnected())
        m_bus.connect(Service, Path, Interface, QStringLiteral("SettingChanged"), this,
                      SLOT(settingChanged(QString, QString, QDBusVariant)));
}

bool ColorSchemePortal::prefersDark()
{
    QM_ASSERT_MAIN_THREAD();
    if (m_dark)
        return *m_dark;
    // Stored before the call, so a missing connection, an error or a timeout leaves a settled
    // false and later calls don't block again; from then on only a change signal replaces it.
    m_dark = false;
    if (!m_bus.isConnected())
        return false;
    QDBusMessage read =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Read"));
    read << QString(Namespace) << QString(Key);
    const QDBusMessage answer = m_bus.call(read, QDBus::Block, ReadTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
        qCInfo(lcApp) << "No colour scheme from the settings portal:" << answer.errorMessage();
        return false;
    }
    m_dark = isDark(answer.arguments().constFirst());
    return *m_dark;
}

bool ColorSchemePortal::isDark(const QVariant &value)
{
    // Read answers a variant holding the variant of the value; a change signal one level less.
    QVariant inner = value;
    // Four rounds cover the two levels that Read sends and bound the loop for deeper nesting.
    for (int depth = 0; depth < 4; ++depth) {
        if (inner.metaType() == QMetaType::fromType<QDBusVariant>())
            inner = inner.value<QDBusVariant>().variant();
        else if (inner.metaType() == QMetaType::fromType<QDBusArgument>())
            inner = qdbus_cast<QDBusVariant>(inner.value<QDBusArgument>()).variant();
        else
            break;
    }
    bool isNumber = false;
    const uint scheme = inner.toUInt(&isNumber);
    return isNumber && scheme == 1;
}

void ColorSchemePortal::settingChanged(const QString &group, const QString &key,
                                       const QDBusVariant &value)
{
    if (group != Namespace || key != Key)
        return;
    const bool dark = isDark(value.variant());
    // An empty m_dark equals neither true nor false, so a signal that comes before the first read
    // is stored and emitted even when it says false.
    if (m_dark == dark)
        return;
    m_dark = dark;
    Q_EMIT prefersDarkChanged(dark);
}
