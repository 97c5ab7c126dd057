/*
 * Sends text to terminal views and picks which views may receive it together.
 */
#include "terminal/ui/Typing.h"

#include "terminal/TerminalSession.h"
#include "terminal/ui/QuillmereTerminalView.h"

namespace {
bool atPasswordPrompt(const QuillmereTerminalView *view)
{
    // A null view counts as not at a prompt.
    return view && view->session()->atPasswordPrompt(true);
}
} // namespace

void Typing::insert(const QString &text, const QList<QuillmereTerminalView *> &views, bool enter)
{
    for (QuillmereTerminalView *view : views) {
        view->typeAsPaste(text);
        // Sent apart from the paste, so it arrives as a key press and not as pasted text.
        if (enter)
            view->send(QStringLiteral("\r"));
    }
}

QList<QuillmereTerminalView *> Typing::alongWith(QuillmereTerminalView *source,
                                                 const QList<QuillmereTerminalView *> &along)
{
    QList<QuillmereTerminalView *> views;
    const bool here = atPasswordPrompt(source);
    for (QuillmereTerminalView *view : along) {
        // With source at a password prompt, another pane at one is kept and a pane at a command
        // line is dropped.
        if (view && (view == source || atPasswordPrompt(view) == here))
            views << view;
    }
    return views;
}

void Typing::arrowCursor(QWidget *widget)
{
    widget->setCursor(Qt::ArrowCursor);
}
