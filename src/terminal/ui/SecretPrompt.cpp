/*
 * Builds a small password dialog and hands its text on once. The button and Return both lead to
 * submit(), which empties the field, closes the dialog and only then emits the text; Cancel just
 * rejects.
 */
#include "terminal/ui/SecretPrompt.h"

#include "kit/ui/PromptHeading.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int Margin = 20;
constexpr int PromptSpacing = 12;
} // namespace

SecretPrompt::SecretPrompt(const QString &title, const QString &message, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setFixedWidth(Width);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Margin, Margin, Margin, Margin);
    column->setSpacing(PromptSpacing);
    column->setSizeConstraint(QLayout::SetFixedSize);

    QLabel *text = addPromptHeading(column, title, message, this);
    text->setForegroundRole(QPalette::PlaceholderText);

    m_text = new QLineEdit(this);
    m_text->setEchoMode(QLineEdit::Password);
    m_text->setPlaceholderText(tr("Password"));
    // 380 less a margin of 20 on either side leaves 340, so the field holds the layout at the
    // sheet's full width.
    m_text->setMinimumWidth(Width - 2 * Margin);
    column->addWidget(m_text);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    m_fillIn = new QPushButton(tr("Fill In"), this);
    m_fillIn->setObjectName(QStringLiteral("fillIn"));
    m_fillIn->setDefault(true);
    m_fillIn->setEnabled(false);
    buttons->addWidget(cancel);
    buttons->addWidget(m_fillIn);
    column->addLayout(buttons);

    connect(m_text, &QLineEdit::textChanged, this,
            [this](const QString &entered) { m_fillIn->setEnabled(!entered.isEmpty()); });
    connect(m_text, &QLineEdit::returnPressed, this, &SecretPrompt::submit);
    connect(m_fillIn, &QPushButton::clicked, this, &SecretPrompt::submit);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_text->setFocus();
}

void SecretPrompt::submit()
{
    // Return in the field can also click the default button; the field emptied by the first call
    // stops a second one here.
    if (m_text->text().isEmpty())
        return;
    QString taken = m_text->text();
    m_text->clear();
    // Closing emits finished() before the text goes out, so PasswordFillView clears the prompt
    // first and submits with the copy of it that it kept.
    accept();
    Q_EMIT submitted(std::move(taken));
}
