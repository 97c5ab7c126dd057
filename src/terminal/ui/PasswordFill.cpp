#include "terminal/ui/PasswordFill.h"

#include "model/ui/ConfirmOwner.h"
#include "terminal/ui/QuillmereTerminalView.h"

#include <QCoroTask>

namespace {

PasswordFiller::Keyboard viewKeyboard(TerminalSession &session)
{
    QuillmereTerminalView *view = QuillmereTerminalView::of(&session);
    if (!view)
        return {};
    return [view](const QString &text) { view->send(text); };
}

} // namespace

PasswordFill::PasswordFill(HostStore &store, const Defaults &settings, QObject *parent)
    : PasswordFiller(store, settings, &Secrets::confirmOwner, &viewKeyboard, parent)
{
}
