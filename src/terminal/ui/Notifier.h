#pragma once

class QString;
class QWidget;

// Desktop notifications asked for by terminals: posted for the window of the pane, and a
// click on one brings that window to the front.
namespace Notifier {
void post(const QString &title, const QString &body, QWidget *window);
// The window a notification names, while it exists.
QWidget *windowNumbered(unsigned long long number);
} // namespace Notifier
