/*
 * Builds the question dialog and runs it as a whole application of its own. ask() creates the
 * QApplication, places the dialog, blocks in exec() and then reads answer(). accept() fills
 * m_answer on the way out, while a rejected dialog leaves it empty. m_hostKey decides the form: a
 * host key question has no password field, so m_password stays null and the other methods test for
 * that.
 */
#include "remote/ui/AskpassDialog.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int ContentWidth = 400;
constexpr int Margin = 20;
constexpr int Spacing = 12;
} // namespace

AskpassDialog::AskpassDialog(const Askpass::Question &question, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      m_hostKey(question.hostKey)
{
    setWindowTitle(question.title);
    setModal(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Margin, Margin, Margin, Margin);
    column->setSpacing(Spacing);

    // Keyboard-interactive questions come from the server: shown as plain text.
    m_prompt = new QLabel(this);
    m_prompt->setTextFormat(Qt::PlainText);
    m_prompt->setText(question.prompt);
    m_prompt->setWordWrap(true);
    m_prompt->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_prompt->setFixedWidth(ContentWidth);
    column->addWidget(m_prompt);

    if (!m_hostKey) {
        m_password = new QLineEdit(this);
        m_password->setEchoMode(QLineEdit::Password);
        m_password->setPlaceholderText(tr("Password"));
        m_password->setFixedWidth(ContentWidth);
        column->addWidget(m_password);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), this);
    // Push buttons in a dialog are auto-default, so Cancel would become the default button while
    // it has the focus. Turned off, that role stays with m_default.
    m_cancel->setAutoDefault(false);
    m_default = new QPushButton(m_hostKey ? tr("Connect") : tr("OK"), this);
    m_default->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_default);
    column->addLayout(buttons);
    // The dialog follows its layout's size and cannot be resized. As the widths are fixed, a long
    // prompt wraps and makes it taller.
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_default, &QPushButton::clicked, this, &QDialog::accept);
    if (m_password)
        setFocusProxy(m_password);
}

void AskpassDialog::accept()
{
    // Set before the base call, which ends exec(), so ask() finds the answer. An empty field still
    // gives an answer, an empty string, which differs from the nullopt of Cancel.
    m_answer = m_hostKey ? QStringLiteral("yes") : m_password->text();
    QDialog::accept();
}

void AskpassDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_password)
        m_password->setFocus(Qt::OtherFocusReason);
}

std::optional<QString> AskpassDialog::ask(int &argc, char **argv, const Askpass::Question &question)
{
    // Must exist before any widget is made, and outlives the dialog, which is declared after it
    // and so destroyed first.
    QApplication app(argc, argv);
    // No taskbar entry of its own: the dialog belongs to the application that asked.
    QApplication::setDesktopFileName(QStringLiteral("app.quillmere"));
    AskpassDialog dialog(question);
    dialog.adjustSize();
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    // screenAt() gives null when no screen holds the pointer's position.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = dialog.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        dialog.move(frame.topLeft());
    }
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    dialog.exec();
    return dialog.answer();
}
