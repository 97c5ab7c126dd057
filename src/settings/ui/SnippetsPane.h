#pragma once

#include "kit/ui/SettingsForm.h"

#include <QList>

class HostStore;
class QPushButton;
class QUuid;
class QVBoxLayout;
class SnippetRow;
struct Snippet;

// The settings pane of the snippets: a row for each of the store's snippets, in its order, and
// "Add Snippet". Every edit goes into the store at once. Rows stand for snippets by id and are
// updated in place, so a change of the store, this pane's own or one made elsewhere, leaves the
// field being typed in with its focus and cursor. Main thread only.
class SnippetsPane : public SettingsForm {
    Q_OBJECT
public:
    explicit SnippetsPane(HostStore &store, QWidget *parent = nullptr);

    // The rows in list order, for the tests.
    const QList<SnippetRow *> &rows() const { return m_rows; }
    QPushButton *addButton() const { return m_add; }

private:
    void showSnippets();
    SnippetRow *makeRow(const Snippet &snippet);
    void placeRows(const QList<SnippetRow *> &rows);
    void store(const SnippetRow *row);
    void remove(const QUuid &id);
    void add();

    HostStore &m_store;
    QWidget *m_content;
    QVBoxLayout *m_rowLayout;
    QPushButton *m_add;
    QList<SnippetRow *> m_rows;
};
