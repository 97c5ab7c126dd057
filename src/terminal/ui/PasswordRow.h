#pragma once

#include "model/Host.h"

#include <functional>

class QAction;
class QObject;

// One stored password as a row to choose: the pane's password bar and the window's password
// menu both offer their references through it, so a reference reads and acts the same in
// either place.
namespace PasswordRow {

// An action titled with the reference's cleaned title (shown literally: "&" is no mnemonic)
// that calls `chosen` with the cleaned reference text.
QAction *action(const Host::Password &password, QObject *parent,
                std::function<void(const QString &reference)> chosen);

} // namespace PasswordRow
