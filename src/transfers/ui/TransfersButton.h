#pragma once

#include <QToolButton>

class QLabel;
class TransfersDrawerState;

// The header's Transfers button: it opens and closes the drawer of every panel, and a badge
// on its corner counts the waiting and going transfers (none below one). Main thread only.
class TransfersButton : public QToolButton {
    Q_OBJECT
public:
    explicit TransfersButton(TransfersDrawerState &state, QWidget *parent = nullptr);

    QLabel *badge() const { return m_badge; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showState();
    void showBadge();
    void placeBadge();

    TransfersDrawerState &m_state;
    QLabel *m_badge;
};
