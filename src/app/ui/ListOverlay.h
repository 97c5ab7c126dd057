#pragma once

#include "app/ServerList.h"

#include <QWidget>

class QLabel;
class QPushButton;

// What the server list shows over its rows when it has none to show: no servers yet, no
// results for the search, or Quick Connect to the typed server with its two buttons. It keeps
// itself centred on the widget it covers and is hidden while rows show.
class ListOverlay : public QWidget {
    Q_OBJECT
public:
    // Covers `over` (a child of it).
    explicit ListOverlay(QWidget *over);

    void setOverlay(const ServerList::Overlay &overlay);
    const ServerList::Overlay &overlay() const { return m_overlay; }

    QLabel *titleLabel() const { return m_title; }
    QLabel *descriptionLabel() const { return m_description; }
    QPushButton *connectButton() const { return m_connect; }
    QPushButton *saveButton() const { return m_save; }

Q_SIGNALS:
    void connectClicked();
    void saveClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();
    void showSymbol();

    ServerList::Overlay m_overlay;
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_description;
    QPushButton *m_connect;
    QPushButton *m_save;
};
