#pragma once

#include <QList>
#include <QObject>
#include <optional>

class QWidget;
class TerminalFrame;

// Every terminal window content and the frame it sits in, with the frames in the order they
// were last active (most recent first): where a window opened as a tab goes, what a
// notification's click brings forward, how many windows the quit question counts. Frames
// made here (and those they make when a tab moves out) are followed until they are gone.
// One registry per application: its members are static; its signals come from instance().
// Main thread only.
class TerminalFrames : public QObject {
    Q_OBJECT
public:
    // What the signals come from.
    static TerminalFrames &instance();

    // The frames, most recently active first.
    static QList<TerminalFrame *> frames();
    // The frame holding the content; none when no frame here does.
    static TerminalFrame *frameOf(const QWidget *content);
    // Every content, frame by frame in that order, each frame's in tab order.
    static QList<QWidget *> contents();
    // The number of terminal windows (tabs) open.
    static int tabCount();

    // Shows a new content. As a tab: in the most recently active frame that is visible and
    // not minimized, as its current tab, that frame raised and active. Otherwise, or with no
    // such frame: in a new frame of its own, at the saved frame when that is four usable
    // numbers, else 1100 by 700 a step below and right of the frame in front (on its screen),
    // or with none shown in the middle of the screen under the pointer; whole inside the free
    // area of its screen either way (WindowShow). Returns the frame.
    static TerminalFrame *place(QWidget *content, const std::optional<QList<double>> &savedFrame,
                                bool asTab);
    // Selects the content's tab and brings its frame to the front; false when no frame here
    // holds it.
    static bool bringForward(QWidget *content);
    // Moves the content into a new frame of its own (as the tab menu's item does); none when
    // it is its frame's only tab or no frame here holds it.
    static TerminalFrame *moveToNewWindow(QWidget *content);

Q_SIGNALS:
    void contentAdded(QWidget *content);
    // The content left its frame for another one.
    void contentMoved(QWidget *content, TerminalFrame *frame);
    // The content closed or was destroyed: only for comparing, it may be going.
    void contentRemoved(QWidget *content);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TerminalFrames(QObject *parent) : QObject(parent) {}
    TerminalFrame *newFrame();
    void adopt(TerminalFrame *frame);
    void toFront(TerminalFrame *frame);

    QList<TerminalFrame *> m_frames;
};
