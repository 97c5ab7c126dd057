#pragma once

#include "kit/ui/SettingsForm.h"

class HostStore;
class PasswordList;

// The settings pane of the password references that apply to all servers: the store's list in
// a PasswordList, every edit stored at once and every change of the store shown. The store
// writes only the references that are valid; the others stay in the list until the
// application quits. Main thread only.
class PasswordsPane : public SettingsForm {
    Q_OBJECT
public:
    explicit PasswordsPane(HostStore &store, QWidget *parent = nullptr);

    PasswordList *list() const { return m_list; }

private:
    HostStore &m_store;
    PasswordList *m_list;
};
