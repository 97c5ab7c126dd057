#pragma once

#include <QLabel>
#include <chrono>

class QGraphicsOpacityEffect;
class QTimer;

// A line under a server list that is still connecting, asking whether a password manager or
// another window waits for the user: fully transparent for the first seconds after it is first
// shown, then it fades in. The wait belongs to the widget and ends with it, so a login that
// completes in time never shows it. Main thread only.
class SlowLoginHint : public QLabel {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds Delay{6000};

    explicit SlowLoginHint(QWidget *parent = nullptr, std::chrono::milliseconds delay = Delay);

    // The wait is over and the text is (fading) in.
    bool shown() const { return m_shown; }
    // The text's opacity now, from 0 to 1.
    qreal opacity() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reveal();

    QGraphicsOpacityEffect *m_opacity;
    QTimer *m_wait;
    bool m_shown = false;
};
