#pragma once

#include "vt/TerminalCell.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TerminalScreen;
class TerminalStreamFilter;
struct VTerm;
struct VTermState;

// The live screen as text: one entry per screen row with its absolute row number (rows that
// scrolled away keep theirs), the cursor's absolute row, and which screen is shown.
struct TerminalSnapshot {
    struct Row {
        qint64 row = 0;
        QString text;
    };
    QList<Row> rows;
    qint64 cursorRow = 0;
    bool alternateScreen = false;
};

// A terminal without a display: it parses a program's output into cells (libvterm's state
// layer driving a screen of our own), keeps the scrollback, and encodes keys, mouse, paste
// and focus for the program. Everything it wants to send to the program comes out of
// sendToProgram. One thread at a time: whoever shares it between threads locks it, and its
// signals come on the thread that called in.
//
// Lines are addressed by absolute number: the oldest scrollback line ever kept is 0; the
// numbers of the lines still kept never change while output scrolls.
class TerminalEmulator : public QObject {
    Q_OBJECT
public:
    enum class MouseMode { None, Click, Drag, Move };
    using OscObserver = std::function<void(int code, const QByteArray &payload)>;

    explicit TerminalEmulator(int rows = 24, int columns = 80, QObject *parent = nullptr);
    ~TerminalEmulator() override;

    // The program's output.
    void feed(QByteArrayView bytes);
    // New size: the normal screen and its scrollback are rewrapped to the new width.
    void resize(int rows, int columns);
    int rows() const;
    int columns() const;

    int scrollbackLimit() const;
    void setScrollbackLimit(int lines);

    const TerminalScreen &screen() const { return *m_screen; }
    // Lines of the active buffer: the scrollback and the screen (the alternate screen has no
    // scrollback). lineAt gives an empty line for numbers outside [firstLine, endLine).
    qint64 firstLine() const;
    qint64 endLine() const;
    qint64 screenTop() const; // the absolute number of screen row 0
    TerminalLineRef lineAt(qint64 line) const;

    TerminalPosition cursor() const { return m_cursor; }
    bool cursorVisible() const { return m_cursorVisible; }
    // DECSCUSR: 0 when the program left the cursor style to the user.
    int cursorStyleRequest() const;
    bool isAlternateScreen() const;
    bool bracketedPaste() const;
    MouseMode mouseMode() const { return m_mouseMode; }
    bool reverseVideo() const { return m_reverseVideo; }
    QString title() const { return m_title; }
    QString currentDirectory() const { return m_currentDirectory; }
    QString link(uint16_t id) const;

    TerminalSnapshot snapshot() const;
    // The normal buffer (scrollback and screen) as UTF-8 text, one line feed after each line;
    // lines the program wrapped are joined, blank ends removed.
    QByteArray exportText() const;

    // Called for every OSC escape with a numeric code, with the bytes after the code and its
    // ';'. The observation lasts while the returned handle is held.
    [[nodiscard]] std::shared_ptr<void> observeOsc(OscObserver observer);

    // Input for the program.
    bool keyPress(int qtKey, Qt::KeyboardModifiers modifiers, const QString &text, bool altAsMeta);
    void send(const QByteArray &bytes);
    // Typed as a paste: ESC characters removed, line breaks as carriage returns, wrapped in
    // the bracketed-paste markers when the program asked for them.
    void paste(const QString &text);
    // Mouse at a screen cell (reported as the program asked); buttons 1-3, 4 and 5 for the
    // wheel.
    void mouseMove(int row, int column, Qt::KeyboardModifiers modifiers);
    void mouseButton(int button, bool pressed, int row, int column,
                     Qt::KeyboardModifiers modifiers);
    void setFocused(bool focused);
    // Answers an OSC 52 read request.
    void answerClipboardRead(const QByteArray &selection, const QByteArray &data);

Q_SIGNALS:
    void sendToProgram(const QByteArray &bytes);
    void titleChanged(const QString &title);
    // The OSC 7 text as sent (usually a file:// URL); empty when the program cleared it.
    void currentDirectoryChanged(const QString &directory);
    void bell();
    // OSC 52: the program sets (data decoded) or asks for the clipboard.
    void clipboardWriteRequested(const QByteArray &selection, const QByteArray &data);
    void clipboardReadRequested(const QByteArray &selection);
    // Cells changed (at most once per feed).
    void contentChanged();
    void scrollbackCleared();
    void resized(int rows, int columns);

private:
    friend struct TerminalEmulatorCallbacks;
    class Sink;

    void process(QByteArrayView bytes);
    void flushOutput();
    void fixMouseReport(qsizetype from);
    void handleOsc(std::string_view body);
    void handleHyperlink(std::string_view payload);
    void handleClipboard(std::string_view payload);
    TerminalCell blankCell() const;
    // Bytes of our own for libvterm, slipped in between the program's sequences.
    void interject(const std::string &bytes);
    std::string cursorPositionSequence(TerminalPosition at) const;
    void cursorSaved(bool onNormalScreen);
    void cursorRestored();

    std::unique_ptr<TerminalScreen> m_screen;
    std::unique_ptr<TerminalStreamFilter> m_filter;
    VTerm *m_vt = nullptr;
    VTermState *m_state = nullptr;
    TerminalCell m_pen;
    TerminalPosition m_cursor;
    bool m_cursorVisible = true;
    bool m_reverseVideo = false;
    MouseMode m_mouseMode = MouseMode::None;
    QString m_title;
    QString m_currentDirectory;
    QByteArray m_toProgram;
    QByteArray m_feedLater; // output fed by a slot while a feed runs
    bool m_feeding = false;
    // libvterm catches up with what the emulator already drew: it changes no cell.
    bool m_catchingUp = false;
    bool m_bellRang = false;
    // The last character written, for REP (a character and its combining marks).
    std::array<char32_t, 6> m_lastGlyph{};
    int m_lastGlyphLength = 0;
    long m_cellBudget = 0; // cells REP and DECALN may still write in this feed
    std::vector<std::weak_ptr<OscObserver>> m_oscObservers;
    TerminalPosition m_resizeDelta;
    // The cursor position the program saved last, and whether a resize moved it since.
    struct SavedCursor {
        TerminalPosition position;
        bool normalScreen = true;
        bool moved = false;
    };
    std::optional<SavedCursor> m_savedCursor;
    TerminalPosition m_mousePosition;
};
