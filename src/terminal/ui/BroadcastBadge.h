#pragma once

#include <QAbstractButton>

// The badge in a pane's corner while typing goes into all panes: "Typing in all panes" on
// orange, or "Not typing along" on gray for a pane left out. A click puts the pane in or out.
class BroadcastBadge : public QAbstractButton {
    Q_OBJECT
public:
    explicit BroadcastBadge(QWidget *parent = nullptr);

    bool muted() const { return m_muted; }
    void setMuted(bool muted);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString symbol() const;

    bool m_muted = false;
};
