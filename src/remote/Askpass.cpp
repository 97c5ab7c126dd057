#include "remote/Askpass.h"

#include "platform/Text.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
// The translation context of this file's texts.
struct Messages {
    Q_DECLARE_TR_FUNCTIONS(Askpass)
};
} // namespace

bool Askpass::isSelected(const QProcessEnvironment &environment)
{
    return environment.contains(QLatin1String(ModeVariable));
}

Askpass::Question Askpass::question(const QStringList &arguments, const QString &server)
{
    Question question;
    question.prompt = arguments.value(1).trimmed();
    question.title = Messages::tr("Files on %1").arg(server);
    question.hostKey = isHostKeyQuestion(question.prompt);
    return question;
}

bool Askpass::isHostKeyQuestion(const QString &prompt)
{
    return prompt.contains(QLatin1String("(yes/no"), Qt::CaseSensitive);
}

std::optional<QString> Askpass::platform(const QProcessEnvironment &environment)
{
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    // A choice the user made ("xcb" under Wayland, say) stands while its display is there;
    // Qt tries the entries of a list in order, and reads arguments after a ':'.
    const QString inherited = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    const QString first = inherited.section(u';', 0, 0).section(u':', 0, 0).trimmed();
    if ((x11 && first == QLatin1String("xcb")) ||
        (wayland && first.startsWith(QLatin1String("wayland"))))
        return inherited;
    if (wayland && x11)
        return QStringLiteral("wayland;xcb");
    if (wayland)
        return QStringLiteral("wayland");
    if (x11)
        return QStringLiteral("xcb");
    return std::nullopt;
}

namespace {
// Starts the line the mode prints without a display; ssh prints nothing like it.
constexpr QLatin1StringView NoDisplayMark("quillmere askpass: ");
} // namespace

QString Askpass::noDisplayMessage(const QString &server)
{
    return Messages::tr("Quillmere can't ask what the login to %1 needs: there is no display to "
                        "show the question on (neither DISPLAY nor WAYLAND_DISPLAY is set).")
        .arg(server);
}

QByteArray Askpass::noDisplayLine(const QString &server)
{
    // One line, whatever the server's label holds.
    const QString message =
        noDisplayMessage(server).replace(Text::lineBreaks(), QStringLiteral(" "));
    return (NoDisplayMark + message).toUtf8() + '\n';
}

bool Askpass::saidNoDisplay(const QString &log)
{
    const QStringList lines = log.split(Text::lineBreaks());
    return std::any_of(lines.begin(), lines.end(),
                       [](const QString &line) { return line.startsWith(NoDisplayMark); });
}

QByteArray Askpass::output(const std::optional<QString> &answer)
{
    if (!answer)
        return {};
    return answer->toUtf8() + '\n';
}

void Askpass::run(const QString &server, int &argc, char **argv, const Ask &ask)
{
    // Without a display Qt would abort, and on an inherited "offscreen" the question would
    // wait for ever where no one sees it. ssh takes the exit as a refusal, and the connection
    // reports the line.
    const std::optional<QString> shownOn = platform(QProcessEnvironment::systemEnvironment());
    if (!shownOn) {
        const QByteArray line = noDisplayLine(server);
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
        std::exit(1);
    }
    qputenv("QT_QPA_PLATFORM", shownOn->toLocal8Bit());
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const std::optional<QString> answer = ask(argc, argv, question(arguments, server));
    if (!answer)
        std::exit(1);
    const QByteArray text = output(answer);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
    std::exit(0);
}
