#pragma once

#include "platform/AwaitGuard.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class QSettings;
class SerialQueue;

// Writes the settings file on a thread of its own, so that a change never holds the window's
// thread for the disk: QSettings rewrites the whole file through a temporary file and waits
// for the disk twice, for every change. The writer takes over the QSettings that read the
// file at start-up and is the only one to touch it from then on; those who read the settings
// keep their own copy of the values.
//
// Changes made in one turn of the event loop are written together right after it; changes
// made while a write runs are written together as soon as it ends, so the file follows the
// last change promptly and in order. Made and used on the main thread.
class SettingsWriter : public QObject {
    Q_OBJECT
public:
    explicit SettingsWriter(std::unique_ptr<QSettings> settings, QObject *parent = nullptr);
    // Every change made is in the file (as far as it could be written) when this returns,
    // also when the application's end has already stopped the writer's thread.
    ~SettingsWriter() override;

    void set(const QString &key, const QVariant &value);
    void remove(const QString &key);
    // Writes every change made so far and waits for it. False when the file could not be
    // written.
    bool writeNow();

Q_SIGNALS:
    // A write handed over by the event loop ended; ok is false when the file could not be
    // written (QSettings then keeps the changes and tries them again with the next write).
    void written(bool ok);
    // Every change made so far went through a write.
    void flushed();

private:
    struct Change {
        QString key;
        std::optional<QVariant> value; // none: removed
    };
    struct Batch;
    struct File;

    void changed(Change change);
    void startWriting();
    QCoro::Task<void> writeInTurn();
    // Hands the changes not handed over yet to the writer's thread.
    QFuture<bool> handOver();
    void forgetWritten();
    // Once the thread has stopped: the changes it did not get to and those not handed over,
    // in order.
    QList<Change> unwritten();

    std::unique_ptr<File> m_file;
    std::unique_ptr<SerialQueue> m_queue;
    QList<Change> m_pending;
    // Handed over and perhaps not applied yet, oldest first: what the destructor writes itself
    // when the application's end stopped the thread before it got to them.
    QList<std::shared_ptr<Batch>> m_handed;
    bool m_writeQueued = false;
    bool m_writing = false;
    AwaitGuard m_guard;
};
