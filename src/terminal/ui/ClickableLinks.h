#pragma once

#include "terminal/TerminalLinks.h"

#include <QRect>
#include <QString>
#include <optional>

class FramePresenter;
class QPointF;
class QWidget;
class TerminalEmulator;
class TerminalRowPainter;
class TerminalSession;

// The links of a terminal view under the pointer: the one at a point of the view, as the link
// mode finds them (TerminalLinks) in the lines the view shows, whether a click opens it, and
// opening it as LinkPolicy allows. The view, its session, what it shows and its cells must
// outlive it; main thread only.
class ClickableLinks {
public:
    using Mode = TerminalLinks::Mode;
    enum class Highlight { Hover, Modifier }; // open with a click, or a Ctrl-click

    struct Link {
        QString target;
        QString shown;    // the text on screen
        bool fromProgram; // an OSC 8 link rather than an address found in the text
        QRect area;       // its cells on the clicked row
    };

    ClickableLinks(QWidget &view, TerminalSession &session, const FramePresenter &shown,
                   const TerminalRowPainter &cells);

    void setMode(Mode mode) { m_mode = mode; }
    Mode mode() const { return m_mode; }
    void setHighlight(Highlight highlight) { m_highlight = highlight; }
    Highlight highlight() const { return m_highlight; }

    // Whether a click opens a link: always with hover highlighting, with Ctrl held otherwise.
    bool armed(Qt::KeyboardModifiers modifiers) const;
    // The link at position of the view; none where there is none.
    std::optional<Link> at(const QPointF &position) const;
    // Opens link as LinkPolicy allows (cleaned, or not at all); when the text it shows names
    // something else, the address is shown for a confirmation first.
    void open(const Link &link);

private:
    QWidget &m_view;
    TerminalSession &m_session;
    const TerminalEmulator &m_emulator; // read under the session's lock
    const FramePresenter &m_shown;
    const TerminalRowPainter &m_cells;
    Mode m_mode = Mode::Detect;
    Highlight m_highlight = Highlight::Modifier;
};
