#pragma once

#include "model/Favorite.h"
#include "model/Host.h"

#include <QList>
#include <QStringList>

// What the server editor decides without any widget: when its copy may be saved, what is
// stored when it is, and the names its group menu offers.
namespace HostEditing {

// An address that is not blank, a port from 1 to 65535 (Host::portInRange; a stored port out
// of range is shown as it is) and only valid references.
bool canSave(const Host &host);
// The server as stored: address, user and group trimmed of white space and line breaks;
// every reference cleaned, the ones left without a reference dropped. The other texts stay
// as typed.
Host saved(const Host &host);
// The favourites as stored, in the edited order: names trimmed of spaces and tabs (a line
// break stays), a name left empty replaced by the default name of its path.
QList<Favorite> savedFavorites(const QList<Favorite> &favorites);
// The group menu's items: each non-empty name once, sorted by plain comparison.
QStringList groupChoices(const QStringList &groups);
// The port typed into the port field: the whole number it reads as in the locale (without
// grouping separators), else no port (0, which can't be saved). Keeping the port as it was
// would store a port the field doesn't show, such as the digit left before "x" or before
// the last Backspace.
int typedPort(const QString &text);

} // namespace HostEditing
