#include "platform/Keyring.h"

#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <libsecret/secret.h>
#include <memory>

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct ItemsFree {
    void operator()(GList *items) const { g_list_free_full(items, g_object_unref); }
};
struct TableUnref {
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};

// The store's refusal, numbered where it gives no message of its own.
[[noreturn]] void fail(SecurityFailure::Code code, const QString &message, int number)
{
    throw SecurityFailure(
        code, message.isEmpty()
                  ? QCoreApplication::translate("Keyring", "Keyring error %1.").arg(number)
                  : message);
}

// No reply that makes sense: the store broke its protocol.
[[noreturn]] void failProtocol()
{
    fail(SecurityFailure::Code::Failed, QString(), SECRET_ERROR_PROTOCOL);
}

SecurityFailure::Code codeOf(const GError *error)
{
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        return SecurityFailure::Code::Locked;
    // No bus, or no keyring on it.
    if (error->domain == G_IO_ERROR)
        return SecurityFailure::Code::Unavailable;
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_TIMED_OUT:
            return SecurityFailure::Code::Unavailable;
        default:
            break;
        }
    }
    return SecurityFailure::Code::Failed;
}

[[noreturn]] void fail(GError *error)
{
    if (!error)
        failProtocol();
    // A D-Bus error carries its remote name in front of the text; the text alone is the
    // store's message.
    g_dbus_error_strip_remote_error(error);
    const QString message = QString::fromUtf8(error->message);
    const SecurityFailure::Code code = codeOf(error);
    const int number = error->code;
    g_error_free(error);
    fail(code, message, number);
}

// Kept for the life of the process: a lookup may be waiting for the user's unlock prompt
// when the application quits, and quitting does not wait for it.
SerialQueue &queue()
{
    static SerialQueue *keyring = new SerialQueue(QStringLiteral("app.quillmere.keyring"));
    return *keyring;
}

// Blocking: runs on the keyring's queue.
std::optional<QByteArray> find(const QString &attribute, const QString &value)
{
    const QByteArray name = attribute.toUtf8();
    const QByteArray wanted = value.toUtf8();
    // Items stored by other programs (secret-tool, browsers, password managers) carry their
    // own schema names, so only the attribute is matched.
    SecretSchema schema{};
    schema.name = "org.freedesktop.Secret.Generic";
    schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    schema.attributes[0] = {name.constData(), SECRET_SCHEMA_ATTRIBUTE_STRING};

    GError *error = nullptr;
    // A connection of its own for every lookup: nothing is kept between reads.
    std::unique_ptr<SecretService, ObjectUnref> service(secret_service_open_sync(
        SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    if (!service)
        fail(error);

    std::unique_ptr<GHashTable, TableUnref> attributes(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attributes.get(), const_cast<char *>(name.constData()),
                        const_cast<char *>(wanted.constData()));
    std::unique_ptr<GList, ItemsFree> items(secret_service_search_sync(
        service.get(), &schema, attributes.get(), SECRET_SEARCH_NONE, nullptr, &error));
    if (error)
        fail(error);
    if (!items)
        return std::nullopt;

    auto *item = static_cast<SecretItem *>(items->data);
    if (secret_item_get_locked(item)) {
        // The desktop asks for the keyring's password here. Should the item stay locked
        // (the prompt was dismissed or could not be shown), loading its secret below fails
        // with the store's own "locked" message.
        GList one{item, nullptr, nullptr};
        secret_service_unlock_sync(service.get(), &one, nullptr, nullptr, &error);
        if (error)
            fail(error);
    }
    if (!secret_item_load_secret_sync(item, nullptr, &error))
        fail(error);
    std::unique_ptr<SecretValue, ValueUnref> secret(secret_item_get_secret(item));
    if (!secret)
        failProtocol();
    // libsecret keeps its own copy in memory it overwrites when freed; this one is the
    // caller's to wipe.
    gsize length = 0;
    const gchar *data = secret_value_get(secret.get(), &length);
    return QByteArray(data, qsizetype(length));
}

} // namespace

QCoro::Task<std::optional<QByteArray>> Keyring::lookup(QString attribute, QString value)
{
    // The secret comes back through a place of our own rather than as the future's result:
    // the future keeps its results for as long as any copy of it lives, and a copy there
    // would share the bytes, so the caller's wipe could not reach them.
    auto found = std::make_shared<std::optional<QByteArray>>();
    QFuture<void> done =
        queue().submit([attribute, value, found] { *found = find(attribute, value); });
    co_await done;
    co_return std::move(*found);
}
