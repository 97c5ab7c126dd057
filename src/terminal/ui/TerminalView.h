#pragma once

#include "vt/TerminalEmulator.h"
#include "vt/TerminalSelection.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class PtyProcess;
class QMenu;
class QPainter;
class QScrollBar;
class QTimer;

// A terminal on screen: draws a TerminalEmulator, runs its program on a pseudo terminal
// (PtyProcess), and takes keys, mouse, clipboard and find. Output is read on its own thread
// and parsed as it arrives; the view repaints on a timer, at most 60 times a second and less
// often while output floods in, so drawing never holds up reading.
class TerminalView : public QWidget {
    Q_OBJECT
public:
    enum class CursorShape { Block, Bar, Underline };
    enum class LinkMode { Off, Explicit, Detect }; // explicit: OSC 8 links only
    enum class LinkHighlight { Hover, Modifier };  // open with a click, or a Ctrl-click

    explicit TerminalView(QWidget *parent = nullptr);
    ~TerminalView() override;

    TerminalEmulator &emulator() { return *m_emulator; }
    const TerminalEmulator &emulator() const { return *m_emulator; }

    // The program: environment entries are "KEY=value". Returns false (processError()) when
    // it cannot be started.
    bool startProcess(const QString &program, const QStringList &arguments,
                      const QStringList &environment);
    QString processError() const { return m_processError; }
    bool isProcessRunning() const;
    void terminateProcess();
    // Typed input for the program.
    void send(const QString &text);
    // Shown as if the program had written it; nothing goes to the program.
    void printText(const QString &text);

    TerminalSnapshot snapshot() const { return m_emulator->snapshot(); }
    QByteArray exportBuffer() const { return m_emulator->exportText(); }
    bool bracketedPasteMode() const { return m_emulator->bracketedPaste(); }
    QString selectedText() const;

    // Every read of the program's output goes into this folder as "log-0", "log-1", ...;
    // none stops it.
    void setLogDirectory(const std::optional<QString> &directory);
    // Called after each read of output, before it is drawn.
    void setRawOutputHandler(std::function<void()> handler);
    // OSC 52 reads of the clipboard: answered only when the handler allows it (none: never).
    void setClipboardReadHandler(std::function<bool()> handler);

    void setTerminalFont(const QFont &font);
    // The font as it was given (the view draws with a copy tuned for cell drawing).
    QFont terminalFont() const { return m_requestedFont; }
    void setLineSpacing(double spacing);
    double lineSpacing() const { return m_lineSpacing; }
    void setColors(const QColor &foreground, const QColor &background, const QColor &caret);
    void setAnsiColors(const QList<QColor> &colors);
    void setCursorStyle(CursorShape shape, bool blink);
    void setScrollback(int lines);
    void setAltAsMeta(bool meta) { m_altAsMeta = meta; }
    void setMouseReporting(bool on) { m_mouseReporting = on; }
    void setLinkMode(LinkMode mode) { m_linkMode = mode; }
    void setLinkHighlight(LinkHighlight highlight) { m_linkHighlight = highlight; }
    LinkHighlight linkHighlight() const { return m_linkHighlight; }
    void setBellStyle(bool sound, bool flash);
    void setContextMenu(QMenu *menu);

    // Selects the next (or previous) occurrence and scrolls to it; false when there is none.
    bool find(const QString &text, bool forward = true);
    // Lines scrolled back from the live screen (0: following the output).
    int scrolledBack() const;
    void scrollBack(int lines);

    QSize cellSize() const { return {m_cellWidth, m_cellHeight}; }

public Q_SLOTS:
    virtual void copy();
    // The clipboard (paste()) and the primary selection (a middle click) both arrive
    // through pasteText().
    virtual void paste();

Q_SIGNALS:
    void titleChanged(const QString &title);
    void directoryChanged(const QString &directory);
    void processFinished(int exitCode, bool crashed);
    // Raw-output logging stopped because a chunk could not be written.
    void logFailed(const QString &error);

protected:
    // Hooks for subclasses, after the view's own handling.
    virtual void selectionChanged() {}
    virtual void bellRang() {}
    // Only http, https, mailto, sftp and ssh addresses are opened.
    virtual void openLink(const QString &url);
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
    void output(const QByteArray &bytes);
    void scheduleRepaint();
    // How long after the last frame the next may be drawn beyond the usual rate: 0 unless
    // output is flooding in.
    qint64 floodDelayNs() const;
    void draw(QPainter &painter);
    void drawCell(QPainter &painter, const TerminalCell &cell, const QFont &font,
                  const QColor &color, QPointF baseline) const;
    void updateMetrics();
    void fitToSize();
    void syncScrollBar();
    qint64 topLine() const;
    // Shows the buffer from line top on; follows the output again when top is the live
    // screen's first line or later.
    void pinTop(qint64 top);
    QPoint cellAt(const QPointF &position) const;
    TerminalPoint pointAt(const QPointF &position) const;
    bool reportsMouse(Qt::KeyboardModifiers modifiers) const;
    bool linkArmed(Qt::KeyboardModifiers modifiers) const;
    std::optional<QString> linkAt(const QPointF &position) const;
    QColor resolve(uint32_t color, bool foreground) const;
    CursorShape cursorShape() const;
    bool cursorBlinks() const;
    void writeChunk(const QByteArray &bytes);
    void ring();

    std::unique_ptr<TerminalEmulator> m_emulator;
    std::unique_ptr<PtyProcess> m_process;
    TerminalSelection m_selection;
    QScrollBar *m_scrollBar;
    QTimer *m_repaint;
    QElapsedTimer m_sinceLastPaint;
    qint64 m_lastPaintNs = 0;
    qint64 m_parsingNs = 0; // spent parsing output since the last frame
    QTimer *m_blink;
    QMenu *m_menu = nullptr;
    std::function<void()> m_rawOutputHandler;
    std::function<bool()> m_clipboardReadHandler;
    std::optional<QString> m_logDirectory;
    quint64 m_logChunk = 0;
    QString m_processError;

    QFont m_font;
    QFont m_requestedFont;
    double m_lineSpacing = 1.0;
    int m_cellWidth = 8;
    int m_cellHeight = 16;
    int m_ascent = 12;
    QColor m_foreground{0xf8, 0xf8, 0xf2};
    QColor m_background{0x28, 0x2a, 0x36};
    QColor m_caret{0xf8, 0xf8, 0xf2};
    QList<QColor> m_ansi;
    CursorShape m_cursorShape = CursorShape::Block;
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
