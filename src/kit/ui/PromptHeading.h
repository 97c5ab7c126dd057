#pragma once

class QLabel;
class QString;
class QVBoxLayout;
class QWidget;

// The head of a prompt of ours: its title in bold, then its message, both plain text (names
// in them come from outside), added to the prompt's column. Returns the message's label for
// the caller's own touches.
QLabel *addPromptHeading(QVBoxLayout *column, const QString &title, const QString &message,
                         QWidget *prompt);
