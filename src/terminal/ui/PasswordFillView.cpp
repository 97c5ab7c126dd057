#include "terminal/ui/PasswordFillView.h"

#include "platform/ui/OutsideText.h"
#include "terminal/PasswordFiller.h"
#include "terminal/ui/SecretPrompt.h"

#include <QMessageBox>

PasswordFillView::PasswordFillView(PasswordFiller *fill, QWidget *window)
    : QObject(window), m_fill(fill), m_window(window)
{
    connect(fill, &PasswordFiller::errorChanged, this, &PasswordFillView::showError);
    connect(fill, &PasswordFiller::promptChanged, this, &PasswordFillView::showPrompt);
}

PasswordFillView::~PasswordFillView()
{
    delete m_alert;
    delete m_sheet;
}

void PasswordFillView::showError()
{
    const std::optional<QString> error = m_fill->error();
    if (!error) {
        if (m_alert)
            m_alert->close();
        return;
    }
    if (m_alert) {
        // The newest failure replaces the one still shown.
        m_alert->setText(*error);
        return;
    }
    // Failures of other programs (op, bw) are shown as they printed them: plain text.
    QMessageBox *alert =
        OutsideText::messageBox(QMessageBox::Warning, tr("Password"), *error, {}, m_window);
    alert->setStandardButtons(QMessageBox::Ok);
    alert->setDefaultButton(QMessageBox::Ok);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QMessageBox::finished, m_fill, &PasswordFiller::clearError);
    m_alert = alert;
    alert->open();
}

void PasswordFillView::showPrompt()
{
    const std::optional<PasswordFiller::Prompt> prompt = m_fill->prompt();
    if (SecretPrompt *old = m_sheet) {
        m_sheet = nullptr;
        // A sheet that closed itself (which cleared the prompt) goes its own way and may still
        // hand its text on. One still open is replaced by the new prompt's and hands nothing on.
        if (old->isVisible()) {
            old->disconnect(m_fill);
            old->close();
        }
    }
    if (!prompt)
        return;

    const bool bitwarden = prompt->kind == PasswordFiller::Prompt::Kind::Bitwarden;
    auto *sheet = bitwarden
                      ? new SecretPrompt(tr("Unlock Bitwarden"),
                                         tr("Your master password unlocks Bitwarden until you "
                                            "quit Quillmere. It isn't stored anywhere."),
                                         m_window)
                      : new SecretPrompt(tr("Fill In Password"),
                                         tr("Paste the password here. It's filled in at the "
                                            "prompt with Return."),
                                         m_window);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(
        sheet, &SecretPrompt::submitted, m_fill,
        [fill = m_fill, shown = *prompt](QString text) { fill->submit(shown, std::move(text)); });
    connect(sheet, &QDialog::finished, m_fill, &PasswordFiller::clearPrompt);
    m_sheet = sheet;
    sheet->open();
}
