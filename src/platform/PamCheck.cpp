#include "platform/PamCheck.h"

#include "platform/Secure.h"
#include "platform/SerialQueue.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QScopeGuard>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <security/pam_appl.h>
#include <unistd.h>

namespace {

struct Conversation {
    const char *password;
};

void freeReplies(pam_response *replies, int count)
{
    for (int i = 0; i < count; ++i) {
        if (replies[i].resp) {
            ::explicit_bzero(replies[i].resp, std::strlen(replies[i].resp));
            std::free(replies[i].resp);
        }
    }
    std::free(replies);
}

// PAM's questions: the password for every hidden prompt; notices need no answer. A visible
// question (a user name, a one-time code) has nothing to answer it, so the check fails
// rather than sending the password there.
int converse(int count, const pam_message **messages, pam_response **responses, void *data)
{
    if (count <= 0 || count > PAM_MAX_NUM_MSG)
        return PAM_CONV_ERR;
    const auto *conversation = static_cast<const Conversation *>(data);
    auto *replies = static_cast<pam_response *>(std::calloc(size_t(count), sizeof(pam_response)));
    if (!replies)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        switch (messages[i]->msg_style) {
        case PAM_PROMPT_ECHO_OFF:
            replies[i].resp = ::strdup(conversation->password);
            if (!replies[i].resp) {
                freeReplies(replies, count);
                return PAM_BUF_ERR;
            }
            break;
        case PAM_ERROR_MSG:
        case PAM_TEXT_INFO:
            break;
        default:
            freeReplies(replies, count);
            return PAM_CONV_ERR;
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

SecurityFailure::Code pamCode(int status)
{
    switch (status) {
    case PAM_AUTH_ERR:
    case PAM_USER_UNKNOWN:
    case PAM_MAXTRIES:
    case PAM_CRED_INSUFFICIENT:
        return SecurityFailure::Code::Refused;
    case PAM_AUTHINFO_UNAVAIL:
        return SecurityFailure::Code::Unavailable;
    default:
        return SecurityFailure::Code::Failed;
    }
}

// Blocking: PAM reads the password files and sleeps after a failure. `password` is this
// check's own copy; it is overwritten however the check ends.
void check(const QString &user, QByteArray password)
{
    const auto wipe = qScopeGuard([&password] { Secure::wipe(password); });
    const QByteArray name = user.toUtf8();
    const QByteArray serviceName = PamCheck::service().toUtf8();
    Conversation conversation{password.constData()};
    const pam_conv conv{converse, &conversation};
    pam_handle_t *handle = nullptr;
    int status = pam_start(serviceName.constData(), name.constData(), &conv, &handle);
    // Without a handle there is no PAM to ask: its configuration could not be read.
    if (status != PAM_SUCCESS)
        throw SecurityFailure(SecurityFailure::Code::Unavailable,
                              QString::fromLocal8Bit(pam_strerror(handle, status)));
    status = pam_authenticate(handle, 0);
    const QString message = QString::fromLocal8Bit(pam_strerror(handle, status));
    pam_end(handle, status);
    if (status != PAM_SUCCESS)
        throw SecurityFailure(pamCode(status), message);
}

// Kept for the life of the process: quitting does not wait for a check in its delay.
SerialQueue &pamQueue()
{
    static SerialQueue *pam = new SerialQueue(QStringLiteral("app.quillmere.pam"));
    return *pam;
}

} // namespace

QString PamCheck::service()
{
    return QStringLiteral("login");
}

QString PamCheck::currentUser()
{
    const passwd *account = ::getpwuid(::getuid());
    return account ? QString::fromLocal8Bit(account->pw_name) : QString();
}

QCoro::Task<void> PamCheck::authenticate(QString user, QByteArray password)
{
    // Moved all the way: the check holds the only reference, so its wipe reaches the bytes.
    QFuture<void> future = pamQueue().submit(
        [user, secret = std::move(password)]() mutable { check(user, std::move(secret)); });
    co_await future;
}
