#pragma once

#include "kit/ui/EditTarget.h"
#include "terminal/ScreenCopy.h"
#include "terminal/TerminalLinks.h"
#include "terminal/TerminalPrefs.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/TerminalColors.h"
#include "terminal/ui/TerminalRowPainter.h"
#include "vt/TerminalEmulator.h"
#include "vt/TerminalSelection.h"

#include <QColor>
#include <QFont>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QMenu;
class QPainter;
class QScrollBar;
class QTimer;

// A terminal on screen: draws a TerminalSession's emulator and turns keys, mouse, clipboard
// and find into calls on it. The session runs the program and parses its output on threads of
// its own; the view copies the screen out of it (ScreenCopy) at most once a frame of the
// display (FrameClock), with the session's lock held only for the copy, and redraws the rows
// that changed, within the frame's drawing time (the rest at the next frames). The view
// does not own the session, which must outlive it; the view may move from window to window
// while the program runs on.
class TerminalView : public QWidget, public EditTarget {
    Q_OBJECT
public:
    using LinkMode = TerminalLinks::Mode;
    enum class LinkHighlight { Hover, Modifier }; // open with a click, or a Ctrl-click

    explicit TerminalView(TerminalSession *session, QWidget *parent = nullptr);
    ~TerminalView() override;

    TerminalSession *session() const { return m_session; }
    // The session's emulator, with its parser kept out while the result lives.
    TerminalSession::Locked<TerminalEmulator> emulator() { return m_session->emulator(); }
    TerminalSession::Locked<const TerminalEmulator> emulator() const
    {
        return std::as_const(*m_session).emulator();
    }

    // Typed input for the program: the view follows the output again.
    void send(const QString &text);
    QString selectedText() const;

    void setTerminalFont(const QFont &font);
    // The font as it was given (the view draws with a copy tuned for cell drawing).
    QFont terminalFont() const { return m_requestedFont; }
    void setLineSpacing(double spacing);
    double lineSpacing() const { return m_painter.lineSpacing(); }
    void setColors(const QColor &foreground, const QColor &background, const QColor &caret);
    void setAnsiColors(const QList<QColor> &colors);
    void setCursorStyle(TerminalPrefs::CursorShape shape, bool blink);
    // The style set, which a program may override for a while.
    TerminalPrefs::CursorStyle cursorStyle() const { return {m_cursorShape, m_cursorBlink}; }
    void setScrollback(int lines);
    void setAltAsMeta(bool meta) { m_altAsMeta = meta; }
    bool altAsMeta() const { return m_altAsMeta; }
    void setMouseReporting(bool on) { m_mouseReporting = on; }
    bool mouseReporting() const { return m_mouseReporting; }
    void setLinkMode(LinkMode mode) { m_linkMode = mode; }
    LinkMode linkMode() const { return m_linkMode; }
    void setLinkHighlight(LinkHighlight highlight) { m_linkHighlight = highlight; }
    LinkHighlight linkHighlight() const { return m_linkHighlight; }
    void setBellStyle(bool sound, bool flash);
    bool bellSounds() const { return m_bellSound; }
    bool bellFlashes() const { return m_bellFlash; }
    void setContextMenu(QMenu *menu);
    QMenu *contextMenu() const { return m_menu; }

    // Selects the next (or previous) occurrence and scrolls to it; false when there is none.
    bool find(const QString &text, bool forward = true);
    // Lines scrolled back from the live screen (0: following the output).
    int scrolledBack() const;
    void scrollBack(int lines);

    QSize cellSize() const { return m_painter.cellSize(); }

    // The Edit menu's Copy, Paste and Select All.
    bool canEdit(Action action) const override;
    void edit(Action action) override;

public Q_SLOTS:
    virtual void copy();
    // The clipboard (paste()) and the primary selection (a middle click) both arrive
    // through pasteText().
    virtual void paste();
    // Selects the scrollback and the screen, down to the last line with text.
    void selectAll();

protected:
    // Hooks for subclasses, after the view's own handling.
    virtual void selectionChanged() {}
    virtual void pasteText(const QString &text);
    bool event(QEvent *event) override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void scheduleRepaint();
    // Copies the screen and asks for the rows that changed to be drawn.
    void refresh();
    // The next paint copies the screen anew and draws all of it.
    void redrawAll();
    bool copyScreen(ScreenCopy &frame);
    void frameReady();
    void present();
    void adopt();
    void updateRows(const QList<bool> &rows);
    int drawnWidth() const;
    void leaveRows(int first, int last);
    bool canMoveRows() const;
    // Moves the pixels of rows that show what other rows showed before (the screen
    // scrolled): the rows that need drawing after it are marked in dirty.
    void moveRows(QList<bool> &dirty);
    bool draw(QPainter &painter, const QRect &area, const std::function<bool()> &enough);
    std::pair<int, int> selectedColumns(int row) const;
    void drawCursor(QPainter &painter);
    void fitToSize();
    void syncScrollBar();
    qint64 topLine() const;
    // Shows the buffer from line top on; follows the output again when top is the live
    // screen's first line (live) or later.
    void pinTop(qint64 top, qint64 live);
    std::pair<qint64, qint64> scrollRange() const;
    QPoint cellAt(const QPointF &position) const;
    TerminalPoint pointAt(const QPointF &position) const;
    bool reportsMouse(Qt::KeyboardModifiers modifiers) const;
    bool linkArmed(Qt::KeyboardModifiers modifiers) const;
    struct Link {
        QString target;
        QString shown;    // the text on screen
        bool fromProgram; // an OSC 8 link rather than an address found in the text
        QRect area;       // its cells on the clicked row
    };
    std::optional<Link> linkAt(const QPointF &position) const;
    // Opens a clicked link as LinkPolicy allows (cleaned, or not at all); when the text it
    // shows (shown) names something else, the address is shown for a confirmation first.
    void openLink(const QString &target, const QString &shown);
    TerminalPrefs::CursorShape cursorShape() const;
    bool cursorBlinks() const;
    void ring();
    // Shows the scroll bar, when there is anything to scroll to, until a moment after the
    // view last scrolled.
    void revealScrollBar();

    TerminalSession *m_session;
    TerminalEmulator *m_emulator;
    TerminalSelection m_selection;
    QScrollBar *m_scrollBar;
    QTimer *m_scrollBarHide;
    // Rows of the shown copy still to be drawn, when more changed than one paint draws.
    QList<bool> m_unpainted;
    // A frame is asked for (FrameClock): the screen is copied and drawn at its tick.
    bool m_frameWanted = false;
    // What is drawn: the screen as it was copied last, and whether that copy is still to be
    // made anew (after a change that the view made itself) before the next paint.
    ScreenCopy m_frame;
    ScreenCopy m_nextFrame;
    // m_nextFrame holds a copy the parser made, to be shown at the next tick.
    bool m_copyReady = false;
    bool m_frameStale = true;
    bool m_frameHasSelection = false;
    QTimer *m_blink;
    QMenu *m_menu = nullptr;

    TerminalRowPainter m_painter;
    TerminalColors m_colors;
    QFont m_requestedFont;
    TerminalPrefs::CursorShape m_cursorShape = TerminalPrefs::CursorShape::Block;
    bool m_cursorBlink = true;
    bool m_blinkOn = true;
    bool m_altAsMeta = true;
    bool m_mouseReporting = true;
    LinkMode m_linkMode = LinkMode::Detect;
    LinkHighlight m_linkHighlight = LinkHighlight::Modifier;
    bool m_bellSound = true;
    bool m_bellFlash = false;
    qint64 m_flashUntil = 0;
    std::optional<qint64> m_pinnedTop; // scrolled back: the line shown at the top
    bool m_selecting = false;
    qint64 m_lastDoubleClick = 0;
    std::optional<QPointF> m_pressAt;
};
