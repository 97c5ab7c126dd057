#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// The bar at the bottom of a pane whose ssh ended: "Connection closed" with Reconnect and,
// when the window has other panes, Close Pane; or, while a reconnection waits, the attempt
// being made with Stop.
class ClosedBar : public QFrame {
    Q_OBJECT
public:
    explicit ClosedBar(QWidget *parent = nullptr);

    void showClosed(bool canClose);
    void showRetrying(int attempt, int of);

    QString text() const;
    QPushButton *reconnectButton() const { return m_reconnect; }
    QPushButton *closePaneButton() const { return m_closePane; }
    QPushButton *stopButton() const { return m_stop; }

Q_SIGNALS:
    void reconnect();
    void closePane();
    void stop();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
    QPushButton *m_reconnect;
    QPushButton *m_closePane;
    QPushButton *m_stop;
};
