#pragma once

#include <QObject>

class QWidget;

// Tells once that the user pressed a key or a mouse button in a widget's window, from the
// moment it is made. It watches all of the application's input, so it is meant to live only
// for a moment: until it told, or until its owner lets it go. Main thread only.
class FirstInput : public QObject {
    Q_OBJECT
public:
    // Watches the window of within, and goes with it.
    explicit FirstInput(QWidget *within);
    ~FirstInput() override;

Q_SIGNALS:
    void pressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_within;
    bool m_told = false;
};
