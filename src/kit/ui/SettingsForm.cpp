#include "kit/ui/SettingsForm.h"

#include "kit/ui/SettingsSection.h"

#include <QVBoxLayout>

SettingsForm::SettingsForm(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No background of its own: the window's shows behind the groups.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);

    auto *content = new QWidget;
    m_sections = new QVBoxLayout(content);
    m_sections->setContentsMargins(20, 20, 20, 20);
    m_sections->setSpacing(18);
    m_sections->addStretch(1);
    setWidget(content);
    // setWidget() gives the content a background; the form has none of its own.
    content->setAutoFillBackground(false);
}

SettingsSection *SettingsForm::addSection(const QString &header)
{
    auto *section = new SettingsSection(header, widget());
    // Before the stretch that keeps the sections at the top.
    m_sections->insertWidget(m_sections->count() - 1, section);
    return section;
}
