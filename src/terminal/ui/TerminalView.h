#pragma once

#include "kit/ui/EditTarget.h"
#include "terminal/TerminalPrefs.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/ClickableLinks.h"
#include "terminal/ui/FramePresenter.h"
#include "terminal/ui/TerminalColors.h"
#include "terminal/ui/TerminalKeys.h"
#include "terminal/ui/TerminalMouse.h"
#include "terminal/ui/TerminalRowPainter.h"
#include "terminal/ui/TerminalScrollBar.h"
#include "vt/TerminalEmulator.h"
#include "vt/TerminalSelection.h"

#include <QColor>
#include <QFont>
#include <QWidget>
#include <utility>

class QMenu;
class QTimer;

// A terminal on screen: draws a TerminalSession's emulator and turns keys, mouse, clipboard
// and find into calls on it. The session runs the program and parses its output on threads of
// its own; the view copies the screen out of it (ScreenCopy) at most once a frame of the
// display, with the session's lock held only for the copy, and redraws the rows that changed,
// within the frame's drawing time (the rest at the next frames). It is made of parts, each
// handed what it needs: FramePresenter (the lines shown, their copy and its painting),
// TerminalScrollBar, TerminalKeys, TerminalMouse (the selection too) and ClickableLinks; the
// view keeps the look (font, colours, cursor, bell), the clipboard and find, and does what the
// keys and the mouse tell it to. The view does not own the session, which must outlive it;
// the view may move from window to window while the program runs on.
class TerminalView : public QWidget, public EditTarget {
    Q_OBJECT
public:
    using LinkMode = ClickableLinks::Mode;
    using LinkHighlight = ClickableLinks::Highlight;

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
    void setAltAsMeta(bool meta) { m_keys.setAltAsMeta(meta); }
    bool altAsMeta() const { return m_keys.altAsMeta(); }
    void setMouseReporting(bool on) { m_mouse.setReporting(on); }
    bool mouseReporting() const { return m_mouse.reporting(); }
    void setLinkMode(LinkMode mode) { m_links.setMode(mode); }
    LinkMode linkMode() const { return m_links.mode(); }
    void setLinkHighlight(LinkHighlight highlight) { m_links.setHighlight(highlight); }
    LinkHighlight linkHighlight() const { return m_links.highlight(); }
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
    void fitToSize();
    void ring();
    void mouseDone(TerminalMouse::Outcome outcome);

    TerminalSession *m_session;
    TerminalEmulator *m_emulator;
    TerminalSelection m_selection;
    QTimer *m_blink;
    QMenu *m_menu = nullptr;

    TerminalRowPainter m_painter;
    TerminalColors m_colors;
    QFont m_requestedFont;
    TerminalPrefs::CursorShape m_cursorShape = TerminalPrefs::CursorShape::Block;
    bool m_cursorBlink = true;
    bool m_blinkOn = true;
    bool m_bellSound = true;
    bool m_bellFlash = false;

    TerminalScrollBar m_scrollBar;
    FramePresenter m_shown;
    ClickableLinks m_links;
    TerminalMouse m_mouse;
    TerminalKeys m_keys;
};
