#include "terminal/ui/Typing.h"

#include "terminal/ui/QuillmereTerminalView.h"

void Typing::insert(const QString &text, const QList<QuillmereTerminalView *> &views, bool enter)
{
    for (QuillmereTerminalView *view : views) {
        view->typeAsPaste(text);
        if (enter)
            view->send(QStringLiteral("\r"));
    }
}

void Typing::arrowCursor(QWidget *widget)
{
    widget->setCursor(Qt::ArrowCursor);
}
