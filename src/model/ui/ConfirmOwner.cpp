/*
 * Passes the owner check a translated reason and the active window; a failure travels through the
 * awaited task to the caller.
 */
#include "model/ui/ConfirmOwner.h"

#include "platform/ui/OwnerCheck.h"

#include <QApplication>
#include <QCoroTask>

QCoro::Task<void> Secrets::confirmOwner()
{
    co_await OwnerCheck::confirm(
        QCoreApplication::translate("Secrets", "fill in a password in the terminal"),
        QApplication::activeWindow());
}
