/*
 * Lets the program act as ssh's askpass helper: run() turns the command line into a question, has
 * the caller's function ask it, and reports the answer through standard output and the exit code.
 * It ends the process on every path and never returns.
 */
#include "files/Askpass.h"

#include <QCoreApplication>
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
    // Argument 0 is the program itself and 1 is ssh's prompt; value() gives an empty prompt when
    // it is absent.
    question.prompt = arguments.value(1).trimmed();
    question.title = Messages::tr("Files on %1").arg(server);
    question.hostKey = isHostKeyQuestion(question.prompt);
    return question;
}

bool Askpass::isHostKeyQuestion(const QString &prompt)
{
    // The bracket is left open so that both "(yes/no)" and "(yes/no/[fingerprint])" match.
    return prompt.contains(QLatin1String("(yes/no"), Qt::CaseSensitive);
}

bool Askpass::canShow(const QProcessEnvironment &environment)
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!environment.value(QLatin1String(name)).isEmpty())
            return true;
    }
    return false;
}

QByteArray Askpass::output(const std::optional<QString> &answer)
{
    if (!answer)
        return {};
    // An empty answer still yields a newline, unlike no answer, which yields nothing.
    return answer->toUtf8() + '\n';
}

void Askpass::run(const QString &server, int &argc, char **argv, const Ask &ask)
{
    // Without a display Qt would abort; ssh takes this as a refusal.
    if (!canShow(QProcessEnvironment::systemEnvironment()))
        std::exit(1);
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
