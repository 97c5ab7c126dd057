#pragma once

#include "platform/Setting.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <utility>

class SettingsWriter;

// The user's settings: an INI file in the XDG config folder, read through a table of
// registered defaults. A key absent from the file reads as its registered value; the
// registered values are never written. JSON-data values are kept as compact JSON text.
//
// Values in the file are text; the typed getters convert, falling back to the registered
// value when the stored text is not of the asked type. Read and write the settings of the
// registry (declared in each subsystem's own folder, the terminal's in terminal/) through get(),
// set() and onChange(), which give them their type: `settings.get(Settings::ShowStatus)` is a bool.
class Defaults : public QObject {
    Q_OBJECT
public:
    // The settings of the process: the object setShared() chose, else one on the standard
    // file. Only the application's entry and its top-level wiring pick these; classes take
    // the settings they use.
    static Defaults &shared();
    // Makes settings the process's shared settings; nullptr goes back to the standard
    // ones. Returns the object it replaces (nullptr for the standard ones) so that the
    // caller can put it back. An object that is destroyed stops being the shared one.
    static Defaults *setShared(Defaults *settings);

    explicit Defaults(const QString &filePath, QObject *parent = nullptr);
    ~Defaults() override;

    QString filePath() const;

    // Fallbacks only: kept in memory, never written.
    void registerDefaults(const QVariantHash &defaults);
    QVariant registeredValue(const QString &key) const { return m_registered.value(key); }

    // The stored value, absent (invalid) when the file has none.
    QVariant object(const QString &key) const;
    bool contains(const QString &key) const;
    // The stored value, else the registered one.
    QVariant value(const QString &key) const;

    QString string(const QString &key) const;
    bool boolean(const QString &key) const;
    qint64 integer(const QString &key) const;
    double number(const QString &key) const;
    // A JSON value kept as text; empty when absent or not text (see holdsText()).
    QByteArray data(const QString &key) const;
    // Whether the stored value is absent or text, the only form this program writes. A line
    // written by hand may read otherwise: unquoted commas make QSettings split it into a list.
    bool holdsText(const QString &key) const;
    // The stored value as text: a text value as it reads; a value in another form as the text
    // its line in the file holds after the "=". Empty when absent.
    QString originalText(const QString &key) const;
    // Keeps a copy of originalText(key) under "<key>-backup", or under the next free
    // "<key>-backup-N" when an earlier backup holds another text; no new copy when a backup
    // already holds this text. The value itself stays under its key. Returns the backup's key.
    QString keepBackup(const QString &key);
    // The backups keepBackup() made through this object, in order, as (key, backup's key).
    QList<std::pair<QString, QString>> keptBackups() const { return m_keptBackups; }

    // The value of a setting of the registry: the stored one, else the registered one, as the
    // untyped getters of its type read them. An enumeration reads as its setting's `unknown`
    // value when neither is one of its texts.
    template <typename T> T get(const Setting<T> &setting) const;
    // The stored value of a text or enumerated setting, without the registered one; none when
    // absent or not a text (of its values).
    template <typename T> std::optional<T> find(const Setting<T> &setting) const;
    // Stores value in the form of its type.
    template <typename T> void set(const Setting<T> &setting, const std::type_identity_t<T> &value);
    // Calls f (with the new value when f takes one) after setting was set or removed through
    // this object, while context lives.
    template <typename T, typename F>
    QMetaObject::Connection onChange(const Setting<T> &setting, const QObject *context, F f) const;
    // Calls f after any of settings was set or removed through this object.
    template <typename F>
    QMetaObject::Connection onChange(std::initializer_list<SettingKey> settings,
                                     const QObject *context, F f) const;

    void set(const QString &key, const QVariant &value);
    void setData(const QString &key, const QByteArray &json);
    void remove(const QString &key);
    // Writes pending changes to the file now and waits for it. Changes are otherwise written
    // off the main thread right after the turn of the event loop they are made in (see
    // flushed()), and all of them when the object goes.
    void sync();

Q_SIGNALS:
    // After a key was set or removed through this object.
    void changed(const QString &key);
    // The file could not be written (a full disk, a folder that can't be written). Once per
    // object: the changes stay in memory, and every later write tries them again.
    void writeFailed(const QString &filePath);
    // keepBackup() made a new copy: the value of key could not be read.
    void backupKept(const QString &key, const QString &backupKey);
    // Every change made through this object so far went through a write of the file (which
    // writeFailed() tells of when it failed). Follows the writes made after the event loop's
    // turns, not sync().
    void flushed();

private:
    void wrote(bool ok);

    QString m_filePath;
    // What the file holds with the changes made through this object: the values as
    // QSettings read them at start-up, and as they were set since. Read from here, never
    // through the writer's QSettings, which may be in the middle of a write.
    QHash<QString, QVariant> m_values;
    std::unique_ptr<SettingsWriter> m_writer;
    bool m_writeFailed = false;
    QList<std::pair<QString, QString>> m_keptBackups;
    QVariantHash m_registered;
};

template <typename T> T Defaults::get(const Setting<T> &setting) const
{
    const QString key = setting.key;
    if constexpr (std::is_same_v<T, bool>)
        return boolean(key);
    else if constexpr (std::is_same_v<T, qint64>)
        return integer(key);
    else if constexpr (std::is_same_v<T, double>)
        return number(key);
    else if constexpr (std::is_same_v<T, QString>)
        return string(key);
    else if constexpr (std::is_same_v<T, QByteArray>)
        return data(key);
    else if constexpr (std::is_enum_v<T>)
        return SettingText::decode<T>(string(key)).value_or(setting.unknown);
    else
        return T::fromRawValue(string(key)).value_or(*T::fromRawValue(setting.fallback));
}

template <typename T> std::optional<T> Defaults::find(const Setting<T> &setting) const
{
    const QVariant stored = object(setting.key);
    if (!stored.isValid())
        return std::nullopt;
    if constexpr (std::is_same_v<T, QString>)
        return holdsText(setting.key) ? std::optional<QString>(stored.toString()) : std::nullopt;
    else if constexpr (std::is_enum_v<T>)
        return SettingText::decode<T>(stored.toString());
    else
        return T::fromRawValue(stored.toString());
}

template <typename T>
void Defaults::set(const Setting<T> &setting, const std::type_identity_t<T> &value)
{
    const QString key = setting.key;
    if constexpr (std::is_same_v<T, QByteArray>)
        setData(key, value);
    else if constexpr (std::is_enum_v<T>)
        set(key, QVariant(SettingText::encode(value)));
    else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, QString>)
        set(key, QVariant::fromValue(value));
    else
        set(key, QVariant(value.rawValue()));
}

template <typename T, typename F>
QMetaObject::Connection Defaults::onChange(const Setting<T> &setting, const QObject *context,
                                           F f) const
{
    return connect(this, &Defaults::changed, context,
                   [this, setting, f = std::move(f)](const QString &key) mutable {
                       if (key != setting.key)
                           return;
                       if constexpr (std::is_invocable_v<F &, T>)
                           f(get(setting));
                       else {
                           // Used only by the branch above.
                           Q_UNUSED(this);
                           f();
                       }
                   });
}

template <typename F>
QMetaObject::Connection Defaults::onChange(std::initializer_list<SettingKey> settings,
                                           const QObject *context, F f) const
{
    QList<QLatin1StringView> keys;
    for (const SettingKey &each : settings)
        keys.append(each.key);
    return connect(this, &Defaults::changed, context,
                   [keys, f = std::move(f)](const QString &key) mutable {
                       if (keys.contains(key))
                           f();
                   });
}
