#pragma once

#include <QAbstractButton>

// The leading item of a terminal window's toolbar: the server's name, beneath it the focused
// terminal's title when there is one, and a chevron and a rounded background that show only
// while the pointer is over it. A click anywhere on it (clicked()) asks to edit the server.
// Both lines are outside text: drawn as plain text on one line each, control characters
// removed, elided when there is no room.
class TitleButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TitleButton(QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    // The subtitle empty means one line.
    void setTexts(const QString &title, const QString &subtitle);
    bool hovering() const { return m_hovering; }

    // The fonts of the two lines: the system font in bold, and one step smaller.
    static QFont titleFont(const QFont &base);
    static QFont subtitleFont(const QFont &base);

    // The two lines as they are drawn at the button's width: shortened with an ellipsis
    // where they don't fit. At the width of sizeHint() both show whole.
    QString shownTitle() const;
    QString shownSubtitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setHovering(bool hovering);
    QSize chevronSize() const;
    // The width the lines are drawn in.
    int textWidth() const;

    QString m_title;
    QString m_subtitle;
    bool m_hovering = false;
};
