#pragma once

namespace QCoro {
template <typename T> class Task;
}

namespace Secrets {
// Asks the person at the computer to confirm with the login password that they are its
// owner, with a new dialog every time. Throws OwnerCheck::Failure when the dialog is
// cancelled (its code says by whom).
QCoro::Task<void> confirmOwner();
} // namespace Secrets
