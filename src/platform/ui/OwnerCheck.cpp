#include "platform/ui/OwnerCheck.h"

#include "platform/FirstOf.h"
#include "platform/PamCheck.h"

#include <QApplication>
#include <QCoroTask>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <optional>

OwnerCheck::Failure::Failure(Code code)
    : Cancelled(code == Code::UserCancel ? tr("The owner confirmation was cancelled.")
                                         : tr("The owner confirmation was closed.")),
      m_code(code)
{
}

OwnerCheck::OwnerCheck(const QString &reason, const QString &user, QWidget *parent)
    : QDialog(parent), m_user(user), m_password(new QLineEdit), m_error(new QLabel),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel))
{
    setWindowTitle(QGuiApplication::applicationDisplayName());

    auto *headline = new QLabel(
        tr("%1 is trying to %2.").arg(QGuiApplication::applicationDisplayName(), reason));
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    headline->setWordWrap(true);
    auto *explanation =
        new QLabel(tr("Enter the password of the user \u201c%1\u201d to allow this.").arg(user));
    explanation->setWordWrap(true);

    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(tr("Password"));
    // The reason, the user's name and PAM's message come from elsewhere: shown as plain text.
    for (QLabel *label : {headline, explanation, m_error})
        label->setTextFormat(Qt::PlainText);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(headline);
    layout->addWidget(explanation);
    layout->addWidget(m_password);
    layout->addWidget(m_error);
    layout->addWidget(m_buttons);
    // Wrapped labels would otherwise squeeze the dialog to a narrow column.
    setMinimumWidth(380);

    // OK checks the password first; the dialog is accepted only by a right one.
    connect(m_buttons, &QDialogButtonBox::accepted, this, [this] { verify(); });
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_password->setFocus();
}

QCoro::Task<void> OwnerCheck::confirm(QString reason, QWidget *parent, QString user)
{
    // A new dialog every time: an earlier confirmation never counts for a later use.
    auto *dialog = new OwnerCheck(reason, user.isEmpty() ? PamCheck::currentUser() : user, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);

    // The dialog's answer is taken as it is given: the dialog may be gone by the time the
    // wait below ends.
    auto code = std::make_shared<int>(QDialog::Rejected);
    connect(dialog, &QDialog::finished, dialog, [code](int result) { *code = result; });
    // Gone without an answer: its parent window closed.
    const QList<SignalOf> ends{SignalOf(dialog, &QDialog::finished),
                               SignalOf(dialog, &QObject::destroyed)};
    dialog->open();

    constexpr int Finished = 0;
    if (co_await firstOf(-1, ends) != Finished)
        throw Failure(Code::SystemCancel);
    if (*code == QDialog::Accepted)
        co_return;
    throw Failure(*code == QDialog::Rejected ? Code::UserCancel : Code::SystemCancel);
}

void OwnerCheck::setChecking(bool checking)
{
    m_password->setEnabled(!checking);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!checking);
}

QCoro::Task<void> OwnerCheck::verify()
{
    // Straight to the bytes PAM gets, moved on so that the check's wipe reaches them. The
    // field's own text is Qt's to keep (it is cleared below or goes with the dialog).
    QByteArray password = m_password->text().toUtf8();
    setChecking(true);
    std::optional<QString> refusal;
    try {
        co_await m_guard(PamCheck::authenticate(m_user, std::move(password)));
    } catch (const SecurityFailure &failure) {
        refusal = failure.message();
    }
    // Cancelled or closed while PAM was checking: nothing is left to tell.
    if (!isVisible())
        co_return;
    if (!refusal) {
        accept();
        co_return;
    }
    setChecking(false);
    m_password->clear();
    m_error->setText(*refusal);
    m_error->show();
    m_password->setFocus();
}
