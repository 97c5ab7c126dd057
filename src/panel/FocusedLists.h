#pragma once

#include <QObject>

// What a window's file panel offers the menu bar while its window is active: whether its two
// lists browse together, and the request to turn that on or off. The panel owns it, keeps
// `together` current and answers the request. Main thread only.
class FocusedLists : public QObject {
    Q_OBJECT
public:
    explicit FocusedLists(QObject *parent = nullptr);

    bool together() const { return m_together; }
    void setTogether(bool together);

public Q_SLOTS:
    // Asks the panel to turn browsing together on or off.
    void toggleTogether();

Q_SIGNALS:
    void togetherChanged(bool together);
    void toggleTogetherRequested();

private:
    bool m_together = false;
};
