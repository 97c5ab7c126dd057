#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// The desktop's alarm and notification sounds, for an application that lets the user pick
// one: the files of the freedesktop sound theme (.oga, .ogg, .wav), named by their file name
// without the extension. Every function also takes the folder to read, for a tone set other
// than the system's.
namespace AlarmTones {

struct Tone {
    QString id;
    QString name;
    bool operator==(const Tone &) const = default;
};

// The tone used when a requested one does not exist.
QString standard();
// The tone played when even the standard one is missing.
QString fallback();
// /usr/share/sounds/freedesktop/stereo
QString systemFolder();

// Every tone of the system's folder, sorted by name; read once, on first use.
const QList<Tone> &all();
// Every tone of a folder, sorted by name; empty when it cannot be read.
QList<Tone> list(const QString &folder);
// The tone's file; none for an empty name, one with "/" or one starting with "." (without
// looking at the disk), and for a tone without a file.
std::optional<QUrl> url(const QString &id, const QString &folder = systemFolder());
// id when it names a tone with a file, else standard().
QString known(const std::optional<QString> &id, const QString &folder = systemFolder());

} // namespace AlarmTones
