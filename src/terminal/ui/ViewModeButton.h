#pragma once

#include "terminal/WindowState.h"

#include <QToolButton>

// One of the buttons that switch a terminal window between its terminal, terminal and files,
// and files. Checked, it shows its icon on a faint capsule reaching 7 beyond the icon at
// either side and 4 above and below it. Its title is its tooltip and its name for assistive
// tools; the checked state is what they read as selected.
class ViewModeButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int CapsuleX = 7;
    static constexpr int CapsuleY = 4;

    ViewModeButton(ViewMode mode, const QString &title, const QIcon &icon, const QSize &iconSize,
                   QWidget *parent = nullptr);

    ViewMode mode() const { return m_mode; }
    // Where the capsule lies (in the button's coordinates), drawn only while checked.
    QRectF capsule() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ViewMode m_mode;
};
