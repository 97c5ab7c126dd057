/*
 * Settles at start-up which process owns the session-bus name, and lets a start that finds it
 * taken pass its launcher tokens to the owner. claim() exports the object, tries to take the name
 * and, when another process holds it, calls Activate there with what platformData() collected. On
 * the owner's side the call arrives in Activate(), which filters the map through accepted() before
 * emitting activated(). m_objectRegistered records the export, so that it is undone exactly once,
 * by a claim that gives up or by the destructor.
 */
#include "app/SingleInstance.h"

#include "platform/Logging.h"
#include "platform/MainThread.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <algorithm>

SingleInstance::SingleInstance(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
}

SingleInstance::~SingleInstance()
{
    // False after a claim that gave up, since that has withdrawn the object already.
    if (m_objectRegistered)
        m_bus.unregisterObject(ObjectPath);
}

SingleInstance::Outcome SingleInstance::claim(const QProcessEnvironment &environment, int timeoutMs)
{
    QM_ASSERT_MAIN_THREAD();
    if (!m_bus.isConnected() || !m_bus.interface()) {
        m_detail = m_bus.lastError().message();
        return Outcome::Alone;
    }
    // The object is there before the name, so that a start that sees the name can call it.
    if (!m_objectRegistered) {
        // Of the slots, only those marked Q_SCRIPTABLE are exported, which here means Activate().
        m_objectRegistered =
            m_bus.registerObject(ObjectPath, this, QDBusConnection::ExportScriptableSlots);
        if (!m_objectRegistered) {
            m_detail = QStringLiteral("cannot export %1").arg(ObjectPath);
            return Outcome::Alone;
        }
    }
    // Once the object is exported, each exit but Primary goes through here: a process without the
    // name must not keep answering at the path. Clearing the flag lets a further claim() export
    // again.
    const auto giveUp = [this](Outcome outcome) {
        m_bus.unregisterObject(ObjectPath);
        m_objectRegistered = false;
        return outcome;
    };

    // A holder that quits between the two steps leaves the name free: one more try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // DontQueueService makes the bus answer at once instead of putting this process in line,
        // where it could become the owner later without noticing. DontAllowReplacement keeps a
        // later start from taking the name away.
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> registered =
            m_bus.interface()->registerService(ServiceName,
                                               QDBusConnectionInterface::DontQueueService,
                                               QDBusConnectionInterface::DontAllowReplacement);
        if (!registered.isValid()) {
            m_detail = registered.error().message();
            return giveUp(Outcome::Alone);
        }
        if (registered.value() == QDBusConnectionInterface::ServiceRegistered)
            return Outcome::Primary;

        QDBusMessage call = QDBusMessage::createMethodCall(ServiceName, ObjectPath, Interface,
                                                           QStringLiteral("Activate"));
        call << platformData(environment);
        const QDBusMessage answer = m_bus.call(call, QDBus::Block, timeoutMs);
        if (answer.type() == QDBusMessage::ReplyMessage)
            return giveUp(Outcome::HandedOver);
        const QDBusError error(answer);
        // Only a vanished holder is worth another round; a timeout or any other error means that
        // the request was not taken.
        if (error.type() == QDBusError::ServiceUnknown)
            continue;
        m_detail = error.message();
        return giveUp(Outcome::NoAnswer);
    }
    m_detail = QStringLiteral("the name %1 changed hands while starting").arg(ServiceName);
    return giveUp(Outcome::NoAnswer);
}

QVariantMap SingleInstance::platformData(const QProcessEnvironment &environment)
{
    QVariantMap data;
    // An unset variable reads as empty too, so the map holds only tokens that are really there.
    const QString wayland = environment.value(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    if (!wayland.isEmpty())
        data.insert(QStringLiteral("activation-token"), wayland);
    const QString x11 = environment.value(QStringLiteral("DESKTOP_STARTUP_ID"));
    if (!x11.isEmpty())
        data.insert(QStringLiteral("desktop-startup-id"), x11);
    return data;
}

QVariantMap SingleInstance::accepted(const QVariantMap &platformData)
{
    // Tokens are short ASCII words; anything else is no token from a launcher, and must not
    // reach the window system (or, quoted, a startup message) as one.
    const auto isToken = [](const QVariant &value) {
        // Checked before toString(), which would turn a number or a byte array into text and let
        // it through.
        if (value.metaType() != QMetaType::fromType<QString>())
            return false;
        const QString text = value.toString();
        if (text.isEmpty() || text.size() > MaxTokenLength)
            return false;
        // The range is 0x21 to 0x7e: "abc_1" passes, "a b" fails on its blank (0x20).
        return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            return c.unicode() > 0x20 && c.unicode() < 0x7f && c != QLatin1Char('"') &&
                   c != QLatin1Char('\\');
        });
    };
    QVariantMap taken;
    for (const QString &key :
         {QStringLiteral("activation-token"), QStringLiteral("desktop-startup-id")}) {
        // A missing key gives an invalid QVariant, which isToken() refuses by its type.
        const QVariant value = platformData.value(key);
        if (isToken(value))
            taken.insert(key, value.toString());
    }
    return taken;
}

void SingleInstance::Activate(const QVariantMap &platformData)
{
    QM_ASSERT_MAIN_THREAD();
    qCInfo(lcApp) << "Another start asked this instance to come forward";
    Q_EMIT activated(accepted(platformData));
}
