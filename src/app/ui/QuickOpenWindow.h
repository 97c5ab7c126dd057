#pragma once

#include "app/QuickOpen.h"
#include "model/Session.h"

#include <QList>
#include <QWidget>

class Defaults;
class HostStore;
class OpenWindows;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QuickOpenRow;

// A small search window for connecting without the server list: part of a server's name,
// address or user name, or of a favourite folder's name or path, picked with the arrow keys
// and Return or with a click; or a typed user@server[:port] that is not stored. Each choice
// asks for a terminal window and closes Quick Open; Escape closes it too. It opens empty
// every time. The store and the settings must outlive it. Main thread only.
class QuickOpenWindow : public QWidget {
    Q_OBJECT
public:
    QuickOpenWindow(HostStore &store, Defaults &settings, QWidget *parent = nullptr);

    // The application's one Quick Open window, made on first use for this store (it goes with
    // the store), shown empty on the screen under the pointer and brought to the front. Its
    // choices open terminal windows.
    static QuickOpenWindow *present(HostStore &store, Defaults &settings, OpenWindows &openWindows);

    QLineEdit *searchField() const { return m_search; }
    QLabel *overlay() const { return m_overlay; }
    // The shown rows, top to bottom.
    QList<QuickOpenRow *> rows() const { return m_rows; }
    int selection() const { return m_selection; }
    const QList<QuickOpen::Match> &matches() const { return m_matches; }

    // Return: the highlighted result, or with none the typed server.
    void open();
    void open(const QuickOpen::Match &match);

Q_SIGNALS:
    // A terminal window for this session.
    void openRequested(const Session &session);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void select(int selection);
    void connectTo(const Host &host);
    void finish(const Session &session);

    HostStore &m_store;
    Defaults &m_settings;
    QLineEdit *m_search;
    QVBoxLayout *m_rowLayout;
    QLabel *m_overlay;
    QList<QuickOpenRow *> m_rows;
    QList<QuickOpen::Match> m_matches;
    int m_selection = 0;
};
