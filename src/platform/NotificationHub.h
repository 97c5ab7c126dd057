#pragma once

#include <QObject>

// The application's in-process notifications, one signal per name, each carrying the window
// it is for (or none); a receiver acts only on its own window. Posted and delivered on the
// main thread, at once.
class NotificationHub : public QObject {
    Q_OBJECT
public:
    static NotificationHub &instance();

    // "QuillmereFilterFiles": show the name filter of the focused file list of window.
    void postFilterFiles(QObject *window);
    // "QuillmereSyncFiles": open the synchronize sheet of window's file panel.
    void postSyncFiles(QObject *window);
    // "QuillmereNameFiltersChanged": the user's name filters, or whether filtered names are
    // hidden, changed. For every window; each live remote browser handles it at once.
    void postNameFiltersChanged();

    // Whether anything listens to syncFiles (a file panel that can synchronize).
    bool syncAnswered() const;

Q_SIGNALS:
    void filterFiles(QObject *window);
    void syncFiles(QObject *window);
    void nameFiltersChanged();
    // A receiver was connected to one of the notifications (told at once), or disconnected
    // (told on the next turn of the event loop).
    void receiversChanged();

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    NotificationHub() = default;
    bool isNotification(const QMetaMethod &signal) const;
};
