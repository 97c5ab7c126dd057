#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QVariantMap>

// One running Quillmere per session: the first start owns the session-bus name
// "app.quillmere" and answers org.freedesktop.Application.Activate on "/app/quillmere"; a
// later start calls Activate on it and ends, so that one process alone writes the settings
// file. Without a session bus every start runs alone. Main thread only.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    enum class Outcome {
        // This start owns the name: it is the running instance.
        Primary,
        // No session bus (or no way to claim the name): this start runs on its own.
        Alone,
        // The running instance took the request: this start ends.
        HandedOver,
        // The running instance did not answer in time, or could not take the request.
        NoAnswer,
    };
    Q_ENUM(Outcome)

    static constexpr QLatin1StringView ServiceName{"app.quillmere"};
    static constexpr QLatin1StringView ObjectPath{"/app/quillmere"};
    static constexpr QLatin1StringView Interface{"org.freedesktop.Application"};
    // How long a later start waits for the running instance.
    static constexpr int AnswerTimeoutMs = 5000;

    explicit SingleInstance(const QDBusConnection &bus, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Claims the name, or hands this start over to whoever holds it, passing the platform
    // data of `environment`. Blocks for at most `timeoutMs` while the holder answers.
    Outcome claim(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                  int timeoutMs = AnswerTimeoutMs);
    // What went wrong for NoAnswer or Alone, as D-Bus told it (for the log).
    QString detail() const { return m_detail; }

    // The activation tokens a launcher gave this start, for the running instance to come
    // forward with: "activation-token" (Wayland) and "desktop-startup-id" (X11).
    static QVariantMap platformData(const QProcessEnvironment &environment);
    // The longest token taken.
    static constexpr int MaxTokenLength = 256;
    // What the running instance takes of the platform data a start sent (any program on the
    // session bus can send any): the two tokens, each only as a text of 1 to MaxTokenLength
    // printable ASCII characters without blanks, quotes or backslashes. All else is dropped.
    static QVariantMap accepted(const QVariantMap &platformData);

public Q_SLOTS:
    // Called over D-Bus by a later start.
    Q_SCRIPTABLE void Activate(const QVariantMap &platformData);

Q_SIGNALS:
    // A later start asked to come forward, with what was accepted() of its platform data.
    void activated(const QVariantMap &platformData);

private:
    QDBusConnection m_bus;
    bool m_objectRegistered = false;
    QString m_detail;
};
