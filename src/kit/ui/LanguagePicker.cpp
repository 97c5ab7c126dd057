/*
 * Lets the user pick the application's language and offers a restart when the pick calls for one.
 * The constructor fills the box with every language and selects the current one. Each later change
 * goes through choose, which stores the language and shows or hides the restart row.
 */
#include "kit/ui/LanguagePicker.h"

#include "platform/Defaults.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// m_startLanguage copies m_language, so it must stay declared after it.
LanguagePicker::LanguagePicker(const QString &appName, Defaults &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_language(AppLanguage::current(settings)),
      m_startLanguage(m_language), m_picker(new QComboBox(this)),
      m_explanation(new QLabel(tr("%1 restarts in the chosen language.").arg(appName), this)),
      m_restart(new QPushButton(tr("Restart Now"), this))
{
    auto *title = new QLabel(tr("Language"), this);
    // The name comes from the caller; shown as it is.
    m_explanation->setTextFormat(Qt::PlainText);
    m_explanation->setWordWrap(true);
    m_explanation->setForegroundRole(QPalette::PlaceholderText);
    QFont small = m_explanation->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_explanation->setFont(small);
    auto *label = new QWidget(this);
    auto *labelLayout = new QVBoxLayout(label);
    labelLayout->setContentsMargins(0, 0, 0, 0);
    labelLayout->setSpacing(2);
    labelLayout->addWidget(title);
    labelLayout->addWidget(m_explanation);
    title->setBuddy(m_picker);

    for (const AppLanguage language : AppLanguage::allCases())
        m_picker->addItem(language.title(), QVariant::fromValue(language));
    // Uses the language's value as the row, which requires allCases to list the languages in the
    // order of their values. Selected before the signal is connected, so that the initial choice
    // is not stored.
    m_picker->setCurrentIndex(int(m_language.value()));
    connect(m_picker, &QComboBox::currentIndexChanged, this, &LanguagePicker::choose);

    connect(m_restart, &QPushButton::clicked, this, [] { AppLanguage::relaunch(); });

    auto *layout = new QFormLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addRow(label, m_picker);
    layout->addRow(QString(), m_restart);
    layout->setRowVisible(m_restart, false);
}

void LanguagePicker::choose(int row)
{
    // The box reports -1 when no row is selected.
    if (row < 0)
        return;
    m_language = m_picker->itemData(row).value<AppLanguage>();
    m_language.apply(m_settings);
    // Picking the starting language again hides the button. The cast relies on the form layout set
    // in the constructor.
    static_cast<QFormLayout *>(layout())->setRowVisible(m_restart, m_language != m_startLanguage);
}
