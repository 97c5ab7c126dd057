#pragma once

#include "model/Snippet.h"

#include <QWidget>

class CommandEdit;
class QLineEdit;
class QToolButton;

// One snippet in the snippets pane: its name over its command, and a button that removes it.
// The row stands for the snippet with its id; it reports the user's edits and leaves storing
// them to the pane.
class SnippetRow : public QWidget {
    Q_OBJECT
public:
    explicit SnippetRow(const Snippet &snippet, QWidget *parent = nullptr);

    QUuid id() const { return m_id; }
    // The snippet as the fields show it.
    Snippet snippet() const;
    // Shows the snippet's texts where they differ from the fields', so that a field being
    // typed in keeps its cursor when the change is its own.
    void setSnippet(const Snippet &snippet);

    QLineEdit *nameField() const { return m_name; }
    CommandEdit *commandField() const { return m_command; }
    QToolButton *removeButton() const { return m_remove; }

Q_SIGNALS:
    void edited();
    void removeClicked();

private:
    QUuid m_id;
    QLineEdit *m_name;
    CommandEdit *m_command;
    QToolButton *m_remove;
};
