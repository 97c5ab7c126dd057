/*
 * Gives PasswordFiller its owner confirmation and its way of typing: a lookup that finds the view
 * of a session and returns a function sending text through it, or an empty one when there is no
 * view.
 */
#include "terminal/ui/PasswordFill.h"

#include "model/ui/ConfirmOwner.h"
#include "terminal/ui/QuillmereTerminalView.h"

#include <QCoroTask>

PasswordFill::PasswordFill(HostStore &store, const Defaults &settings,
                           TerminalViews::ViewOfSession viewOf, QObject *parent)
    : PasswordFiller(
          store, settings, &Secrets::confirmOwner,
          [viewOf = std::move(viewOf)](TerminalSession &session) -> Keyboard {
              QuillmereTerminalView *view = viewOf(&session);
              if (!view)
                  return {};
              return [view](const QString &text) { view->send(text); };
          },
          parent)
{
}
