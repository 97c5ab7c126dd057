#include "platform/Defaults.h"

#include "platform/Logging.h"
#include "platform/SettingsWriter.h"

#include <QDateTime>
#include <QFile>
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

// Text as this program writes every value, or a value QSettings writes as plain text (numbers,
// flags). A list (a line with unquoted commas) or an "@Variant(...)" value is not.
bool isText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        return false;
    default:
        return value.canConvert<QString>();
    }
}

// The text after "=" on the key's line in the file's top-level section (the last such line,
// as QSettings reads it). Keys this program uses need no escaping in the file.
std::optional<QString> lineValue(const QString &filePath, const QString &key)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<QString> found;
    bool topLevel = true;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            topLevel = line.compare(QLatin1String("[General]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (topLevel && equals > 0 && QStringView(line).left(equals).trimmed() == key)
            found = line.mid(equals + 1).trimmed();
    }
    return found;
}

// Whether QSettings took the quotes out of a line written by hand: it reads an unescaped '"'
// in an unquoted value as quoting and drops it, so that `[{"a":1}]` reads as `[{a:1}]`.
bool quotesDropped(const QString &line)
{
    if (line.startsWith(QLatin1Char('"')))
        return false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char('\\'))
            ++i;
        else if (line.at(i) == QLatin1Char('"'))
            return true;
    }
    return false;
}

// The key as QSettings stores it: without leading, trailing or doubled slashes.
QString normalizedKey(const QString &key)
{
    if (!key.contains(QLatin1Char('/')))
        return key;
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// Removes key and the keys under it ("key/..."), or every key for the empty one.
void removeWithChildren(QHash<QString, QVariant> &values, const QString &key)
{
    if (key.isEmpty()) {
        values.clear();
        return;
    }
    const QString prefix = key + QLatin1Char('/');
    values.removeIf([&](const QHash<QString, QVariant>::iterator &it) {
        return it.key() == key || it.key().startsWith(prefix);
    });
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
    auto settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    if (settings->status() == QSettings::FormatError) {
        // QSettings would rewrite the file from what it understood: keep the original.
        const QString backup =
            filePath + QStringLiteral(".corrupt-") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QFile::copy(filePath, backup);
        qCWarning(lcApp) << "Settings file" << filePath << "could not be read; kept as" << backup;
    }
    m_filePath = settings->fileName();
    const QStringList keys = settings->allKeys();
    m_values.reserve(keys.size());
    for (const QString &key : keys)
        m_values.insert(key, settings->value(key));
    m_writer = std::make_unique<SettingsWriter>(std::move(settings));
    connect(m_writer.get(), &SettingsWriter::written, this, &Defaults::wrote);
    connect(m_writer.get(), &SettingsWriter::flushed, this, &Defaults::flushed);
}

Defaults::~Defaults()
{
    if (chosenShared() == this)
        chosenShared() = nullptr;
}

QString Defaults::filePath() const
{
    return m_filePath;
}

void Defaults::registerDefaults(const QVariantHash &defaults)
{
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariant Defaults::object(const QString &key) const
{
    return m_values.value(normalizedKey(key));
}

bool Defaults::contains(const QString &key) const
{
    return m_values.contains(normalizedKey(key));
}

QVariant Defaults::value(const QString &key) const
{
    const QVariant stored = object(key);
    return stored.isValid() ? stored : m_registered.value(key);
}

QString Defaults::string(const QString &key) const
{
    return value(key).toString();
}

bool Defaults::boolean(const QString &key) const
{
    if (auto stored = asBool(object(key)))
        return *stored;
    return asBool(m_registered.value(key)).value_or(false);
}

qint64 Defaults::integer(const QString &key) const
{
    bool ok = false;
    const qint64 stored = object(key).toLongLong(&ok);
    if (ok)
        return stored;
    const double fractional = object(key).toDouble(&ok);
    // One past the integers (or not a number) is not of the type: converting it is undefined.
    constexpr double Limit = 9223372036854775808.0; // 2^63
    if (ok && fractional >= -Limit && fractional < Limit)
        return qint64(fractional);
    return m_registered.value(key).toLongLong();
}

double Defaults::number(const QString &key) const
{
    bool ok = false;
    const double stored = object(key).toDouble(&ok);
    return ok ? stored : m_registered.value(key).toDouble();
}

QByteArray Defaults::data(const QString &key) const
{
    const QVariant stored = object(key);
    if (!isText(stored))
        return {};
    if (stored.typeId() == QMetaType::QByteArray)
        return stored.toByteArray();
    return stored.toString().toUtf8();
}

bool Defaults::holdsText(const QString &key) const
{
    const QVariant stored = object(key);
    return !stored.isValid() || isText(stored);
}

QString Defaults::originalText(const QString &key) const
{
    const QVariant stored = object(key);
    if (!stored.isValid())
        return {};
    // The file's line is the original when QSettings read it into something else; a value
    // set in this process and not written yet has no line.
    const std::optional<QString> line = lineValue(m_filePath, key);
    if (isText(stored)) {
        const QString text = QString::fromUtf8(data(key));
        return line && quotesDropped(*line) ? *line : text;
    }
    return line ? *line : stored.toStringList().join(QLatin1Char(','));
}

QString Defaults::keepBackup(const QString &key)
{
    const QString text = originalText(key);
    for (int n = 1;; ++n) {
        const QString backupKey =
            key + QStringLiteral("-backup") + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        if (!contains(backupKey)) {
            set(backupKey, text);
            m_keptBackups.append({key, backupKey});
            Q_EMIT backupKept(key, backupKey);
            return backupKey;
        }
        if (originalText(backupKey) == text)
            return backupKey;
    }
}

void Defaults::set(const QString &key, const QVariant &value)
{
    const QString normalized = normalizedKey(key);
    m_values.insert(normalized, value);
    m_writer->set(normalized, value);
    Q_EMIT changed(key);
}

void Defaults::setData(const QString &key, const QByteArray &json)
{
    // Text, not a byte array: QSettings would write bytes in its own @ByteArray form.
    set(key, QString::fromUtf8(json));
}

void Defaults::remove(const QString &key)
{
    const QString normalized = normalizedKey(key);
    // As QSettings removes it: with the keys under it.
    removeWithChildren(m_values, normalized);
    m_writer->remove(normalized);
    Q_EMIT changed(key);
}

void Defaults::sync()
{
    wrote(m_writer->writeNow());
}

void Defaults::wrote(bool ok)
{
    // QSettings would write on its own too, but it tells no one when that fails; writing
    // through the writer is what lets the user hear of it. One warning says that the file
    // may be behind.
    if (!ok && !std::exchange(m_writeFailed, true)) {
        qCWarning(lcApp) << "Could not write the settings file" << filePath();
        Q_EMIT writeFailed(filePath());
    }
}
