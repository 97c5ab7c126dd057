#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QVariant>
#include <memory>
#include <utility>

class QSettings;

// The user's settings: an INI file in the XDG config folder, read through a table of
// registered defaults. A key absent from the file reads as its registered value; the
// registered values are never written. JSON-data values are kept as compact JSON text.
//
// Values in the file are text; the typed getters convert, falling back to the registered
// value when the stored text is not of the asked type.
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

    void set(const QString &key, const QVariant &value);
    void setData(const QString &key, const QByteArray &json);
    void remove(const QString &key);
    // Writes pending changes to the file now. Changes are also written at the next turn of
    // the event loop after they are made.
    void sync();

Q_SIGNALS:
    // After a key was set or removed through this object.
    void changed(const QString &key);
    // The file could not be written (a full disk, a folder that can't be written). Once per
    // object: the changes stay in memory, and every later write tries them again.
    void writeFailed(const QString &filePath);
    // keepBackup() made a new copy: the value of key could not be read.
    void backupKept(const QString &key, const QString &backupKey);

private:
    // The file holds servers, startup commands and password references: before the first
    // write, makes the missing folders 0700 and the file 0600. QSettings then rewrites the
    // file through a temporary file that takes the existing file's mode.
    void preparePrivateFile();
    // A change was made: writes it at the next turn of the event loop.
    void changedNow(const QString &key);

    std::unique_ptr<QSettings> m_settings;
    bool m_filePrepared = false;
    bool m_syncQueued = false;
    bool m_writeFailed = false;
    QList<std::pair<QString, QString>> m_keptBackups;
    QVariantHash m_registered;
};
