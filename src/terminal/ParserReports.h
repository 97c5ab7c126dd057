#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>

// What a session's parser reports for the session's own thread (the program's title and
// folder, clipboard writes, notifications, the bell), kept until that thread takes it all in
// one go. The parser never waits for the interface, so an event posted for each report would
// let a program queue events and memory without bound (cat of a file of a million titles) and
// then hold the interface while it works through them. So only the latest title, folder and
// clipboard text wait, a bell once however often it rang, and the latest few notifications;
// only the first report after a take asks for a delivery. Any thread.
class ParserReports {
public:
    static constexpr qsizetype MaxNotifications = 16;

    struct Reports {
        std::optional<QString> title;
        std::optional<QString> directory;
        std::optional<QByteArray> clipboard;
        QStringList notifications;
        bool bell = false;
    };

    // Each is true when nothing waited: the caller has the reports delivered (take()).
    bool title(const QString &title);
    bool directory(const QString &directory);
    bool clipboard(const QByteArray &text);
    bool notification(const QString &text);
    bool bell();

    // What waits, in the order title, folder, clipboard, notifications (oldest first), bell.
    Reports take();

private:
    template <typename Change> bool add(Change change);

    std::mutex m_mutex;
    Reports m_reports; // guarded by m_mutex
    bool m_waiting = false;
};
