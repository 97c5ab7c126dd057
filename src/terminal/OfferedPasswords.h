#pragma once

#include "model/Host.h"

class HostStore;

// The password references a pane offers at a prompt, and the window's password menu with it.
namespace OfferedPasswords {

// The references of `passwords` that can be offered, in order, as stored: those whose cleaned
// form has a reference text and is valid.
QList<Host::Password> usable(const QList<Host::Password> &passwords);

// The server's references as the store holds that server now (the store's record with the
// same id, else `host` itself), then the store's global list, in stored order with
// duplicates kept. Only references whose cleaned form has a reference text and is valid are
// taken; they are returned as stored (whoever shows one cleans it for its title and action).
QList<Host::Password> of(const Host &host, const HostStore &store);

} // namespace OfferedPasswords
