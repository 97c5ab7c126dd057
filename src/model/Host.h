#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

class QImage;
class QJsonObject;

// A server: where to connect, as whom, with which keys and agent, what to run after login,
// its password references and how its window looks. It turns itself into the argument
// lists of the system's ssh; it never speaks SSH itself.
struct Host {
    // A named password reference: "keychain://item", "op://vault/item/field" or "bw://item".
    struct Password {
        QUuid id = QUuid::createUuid();
        QString name;
        QString ref;

        // Name trimmed; reference trimmed of white space and quotes.
        Password cleaned() const;
        // Empty, or a known scheme followed by at least one character.
        bool isValid() const;
        // Whether every reference of the list is valid.
        static bool allValid(const QList<Password> &passwords);
        // The label in menus and bars.
        QString title() const;

        bool operator==(const Password &) const = default;
    };

    // A source of SSH keys: the stored value of `agent`, its label, and candidate agent
    // sockets relative to the home folder in order of preference.
    struct Agent {
        QString key;
        const char *name; // untranslated; title() is what a menu shows
        QStringList sockets;
        QString title() const;
    };

    // A server colour: the stored value of `color`, its label, and the shade shown on a light
    // and on a dark appearance.
    struct Color {
        QString key;
        const char *name; // untranslated; title() is what a menu shows
        QColor light;
        QColor dark;
        QString title() const;
    };

    QUuid id = QUuid::createUuid();
    QString name;
    QString user;
    QString address;
    int port = 22;
    QString keyPath;
    QString agent;
    QString agentPath;
    QString startupCommand;
    QList<Password> passwords;
    QString color;
    QString theme;
    QString group;
    bool filesAsRoot = false;

    bool operator==(const Host &) const = default;

    static const QList<Agent> &agents();
    static const QList<Color> &colors();
    // The orange of colors(), in the shade for a dark or light appearance: the colour of
    // warnings next to a server's settings.
    static QColor warningColor(bool dark);

    // The colour of the row of colors() whose key is exactly `color`, in the shade for the
    // appearance; none when `color` is empty or names no row.
    std::optional<QColor> accentColor(bool dark) const;
    // The title band's colour for a server colour: the window background of the appearance
    // in use, 30% of the way to the server colour, so that it is a lighter tint on a light
    // appearance and a darker one on a dark appearance. The server colour itself when the
    // two can't be mixed.
    static QColor titleBarTint(const QColor &tint, const QColor &windowBackground);

    // A server colour as a picture for menus and pickers: a 12 x 12 image (times the pixel
    // ratio) holding a circle of 10 in that colour, with a transparent border of 1 all round.
    // Not a mask: shown in its own colour.
    static QImage dot(const QColor &color, qreal devicePixelRatio = 1.0);

    // The line under the key source picker: what the chosen source does, or what is missing.
    struct AgentHint {
        QString text;
        bool warning = false;
        bool operator==(const AgentHint &) const = default;
    };
    // None when there is nothing to say (an agent whose socket is there, an unknown agent).
    // Looks at the agent socket every time: the hint goes once the agent creates it.
    std::optional<AgentHint> agentHint() const;

    // user@address, or the address alone.
    QString destination() const;
    std::optional<QString> agentSocket() const;
    QStringList sshOptions(int keepAlive) const;
    // How an ssh takes part in a control socket: it may become the master there (the first to
    // listen wins; ControlMaster=auto), or it only joins a master that listens there and else
    // logs in alone (ControlMaster=no), so it never races one being made.
    enum class Sharing { MayBeMaster, JoinOnly };
    // The arguments that share one connection through a control socket; none when the path
    // can't be written as an ssh option.
    static QStringList shared(const QString &controlPath, Sharing sharing = Sharing::MayBeMaster);
    // The whole argument list of a terminal pane's ssh, without the program.
    QStringList sshArgs(int keepAlive, const std::optional<QString> &controlPath,
                        Sharing sharing = Sharing::MayBeMaster) const;
    // The control socket of this server in the given window: in the first of `folders` where
    // ssh can use the path (short enough, writable as an option). By default the private
    // runtime folder, then the short private folder under /tmp. No path (no shared
    // connection) when none fits: one log line, and `whyNot` says why for a file side that
    // needs the shared connection.
    std::optional<QString> controlPath(const QUuid &window, const QStringList &folders = {},
                                       QString *whyNot = nullptr) const;
    // What identifies a file-side login: a different key means a new connection.
    QStringList connectionKey() const;
    // A server typed by hand: [user@]server[:port].
    static std::optional<Host> quick(const QString &text);
    // A port from 1 to 65535: the only ports a server is saved with.
    static bool portInRange(int port);
    bool matches(const QString &query) const;
};

size_t qHash(const Host::Password &password, size_t seed = 0);
size_t qHash(const Host &host, size_t seed = 0);

QJsonObject toJson(const Host::Password &password);
Host::Password passwordFromJson(const QJsonObject &object);
QJsonObject toJson(const Host &host);
Host hostFromJson(const QJsonObject &object);
