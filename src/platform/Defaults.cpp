#include "platform/Defaults.h"

#include "platform/Logging.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>
#include <utility>

namespace {

Defaults *&chosenShared()
{
    static Defaults *chosen = nullptr;
    return chosen;
}

QString standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillmere/Quillmere.ini");
}

std::optional<bool> asBool(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

} // namespace

Defaults &Defaults::shared()
{
    if (Defaults *chosen = chosenShared())
        return *chosen;
    static Defaults defaults(standardPath());
    return defaults;
}

Defaults *Defaults::setShared(Defaults *settings)
{
    return std::exchange(chosenShared(), settings);
}

Defaults::Defaults(const QString &filePath, QObject *parent) : QObject(parent)
{
    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    if (m_settings->status() == QSettings::FormatError) {
        // QSettings would rewrite the file from what it understood: keep the original.
        const QString backup =
            filePath + QStringLiteral(".corrupt-") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QFile::copy(filePath, backup);
        qCWarning(lcApp) << "Settings file" << filePath << "could not be read; kept as" << backup;
    }
}

Defaults::~Defaults()
{
    if (chosenShared() == this)
        chosenShared() = nullptr;
}

QString Defaults::filePath() const
{
    return m_settings->fileName();
}

void Defaults::registerDefaults(const QVariantHash &defaults)
{
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariant Defaults::object(const QString &key) const
{
    return m_settings->value(key);
}

bool Defaults::contains(const QString &key) const
{
    return m_settings->contains(key);
}

QVariant Defaults::value(const QString &key) const
{
    const QVariant stored = m_settings->value(key);
    return stored.isValid() ? stored : m_registered.value(key);
}

QString Defaults::string(const QString &key) const
{
    return value(key).toString();
}

bool Defaults::boolean(const QString &key) const
{
    if (auto stored = asBool(m_settings->value(key)))
        return *stored;
    return asBool(m_registered.value(key)).value_or(false);
}

qint64 Defaults::integer(const QString &key) const
{
    bool ok = false;
    const qint64 stored = m_settings->value(key).toLongLong(&ok);
    if (ok)
        return stored;
    const double fractional = m_settings->value(key).toDouble(&ok);
    if (ok)
        return qint64(fractional);
    return m_registered.value(key).toLongLong();
}

double Defaults::number(const QString &key) const
{
    bool ok = false;
    const double stored = m_settings->value(key).toDouble(&ok);
    return ok ? stored : m_registered.value(key).toDouble();
}

QByteArray Defaults::data(const QString &key) const
{
    const QVariant stored = m_settings->value(key);
    if (stored.typeId() == QMetaType::QByteArray)
        return stored.toByteArray();
    return stored.toString().toUtf8();
}

void Defaults::set(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
    Q_EMIT changed(key);
}

void Defaults::setData(const QString &key, const QByteArray &json)
{
    // Text, not a byte array: QSettings would write bytes in its own @ByteArray form.
    m_settings->setValue(key, QString::fromUtf8(json));
    Q_EMIT changed(key);
}

void Defaults::remove(const QString &key)
{
    m_settings->remove(key);
    Q_EMIT changed(key);
}

void Defaults::sync()
{
    m_settings->sync();
}
