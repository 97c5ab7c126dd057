#pragma once

#include <QWidget>

class QMenuBar;
class QTabWidget;

// A terminal window as the desktop sees it: a top-level window whose tabs hold terminal
// window contents (any widget). With one tab the tab bar hides. Tabs reorder by dragging,
// close with their button (the content's own close(), which it may refuse), switch with the
// previous and next tab keys, and move out into a window of their own from the tab's menu,
// keeping the very same widget with everything it owns. The window's title is its current
// tab's. Closing the window closes its tabs; once its last tab has gone it closes itself.
// The frame is translucent where its contents are (their terminals may be), and paints the
// tab bar's row itself. It deletes itself once closed. Main thread only.
class TerminalFrame : public QWidget {
    Q_OBJECT
public:
    // The widest a tab's label gets before it is shortened with an ellipsis.
    static constexpr int MaxLabelWidth = 240;

    explicit TerminalFrame(QWidget *parent = nullptr);
    ~TerminalFrame() override;

    QTabWidget *tabs() const { return m_tabs; }
    // Puts the menu bar at the window's top (the frame takes it).
    void setMenuBar(QMenuBar *bar);
    QMenuBar *menuBar() const { return m_menuBar; }
    // The contents in tab order.
    QList<QWidget *> contents() const;
    int count() const;
    bool holds(const QWidget *content) const;
    QWidget *current() const;

    // Adds the content as the last tab (it becomes this frame's child); its label and, while
    // current, the frame's title follow the content's window title.
    void addContent(QWidget *content);
    void select(QWidget *content);
    // Asks the content to close (it gets a close event it may ignore); when it agrees its tab
    // goes and it is deleted later. True when it closed.
    bool closeContent(QWidget *content);
    // Moves the content, with its tab, into a new frame of the same size shown beside this
    // one, and returns that frame; none unless this frame holds it among other tabs.
    TerminalFrame *moveToNewWindow(QWidget *content);
    // Takes the content's tab away without closing the content, which stays this frame's
    // child, hidden, until it is added elsewhere.
    void takeContent(QWidget *content);

    // The tab label for a title: one line of plain text, at most MaxLabelWidth wide in the
    // tab bar's font, with '&' shown as it is.
    QString labelFor(const QString &title) const;

Q_SIGNALS:
    // The content's tab went because the content closed or was destroyed (then the pointer
    // is only for comparing).
    void contentClosed(QWidget *content);
    // The content moved into the new frame (which no one has seen before).
    void movedToNewWindow(QWidget *content, TerminalFrame *frame);
    void currentContentChanged(QWidget *content);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow(QWidget *content);
    void unfollow(QWidget *content);
    void updateLabel(QWidget *content);
    void updateTitle();
    void showTabMenu(const QPoint &position);
    void step(int by);
    void closeIfEmpty();

    QTabWidget *m_tabs;
    QMenuBar *m_menuBar = nullptr;
    bool m_closing = false;
};
