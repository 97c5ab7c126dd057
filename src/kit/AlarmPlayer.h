#pragma once

#include "platform/Cancellation.h"

#include <QObject>
#include <QPointer>
#include <QString>
class QTimer;

// Plays one alarm tone (see AlarmTones), once or in a loop for at most a minute. The sound
// goes through paplay (PulseAudio, or PipeWire's pulse server) as a child process; a loop
// starts it again each time it ends. A player that fails (no sound server, a file it cannot
// play) is not started again.
//
// Main thread only; a player plays at most one tone at a time.
class AlarmPlayer : public QObject {
    Q_OBJECT
public:
    // How long a loop plays.
    static constexpr int seconds = 60;

    struct Options {
        QString program = QStringLiteral("paplay");
        // Where the tones are; the system's by default.
        QString folder;
        int loopMs = seconds * 1000;
    };

    explicit AlarmPlayer(QObject *parent = nullptr);
    explicit AlarmPlayer(Options options, QObject *parent = nullptr);
    ~AlarmPlayer() override;

    // Stops what plays, then plays the tone (the standard one when it does not exist, or the
    // fallback when that is missing too; nothing when there is no file at all).
    void start(const QString &id, bool once);
    void stop();
    bool isPlaying() const { return m_playing != nullptr; }

Q_SIGNALS:
    void playingChanged(bool playing);

private:
    void play(const QString &file, Cancellation *playing);

    Options m_options;
    // The handle of what plays now: cancelling it ends the child.
    QPointer<Cancellation> m_playing;
    QTimer *m_end;
    bool m_once = false;
};
