#include "settings/ui/PasswordsPane.h"

#include "kit/ui/SettingsFooter.h"
#include "kit/ui/SettingsSection.h"
#include "model/HostStore.h"
#include "settings/ui/PasswordList.h"

PasswordsPane::PasswordsPane(HostStore &store, QWidget *parent)
    : SettingsForm(parent), m_store(store), m_list(new PasswordList)
{
    SettingsSection *section = addSection(tr("For all servers"));
    section->addRow(m_list);
    section->setFooter(new SettingsFooter(
        tr("Set passwords for one server on that server (right-click → Edit…).")));

    m_list->setPasswords(m_store.passwords());
    connect(m_list, &PasswordList::passwordsChanged, &m_store, &HostStore::setPasswords);
    // The list's own edits come back equal and leave its rows alone; a change made elsewhere
    // shows.
    connect(&m_store, &HostStore::passwordsChanged, m_list,
            [this] { m_list->setPasswords(m_store.passwords()); });
}
