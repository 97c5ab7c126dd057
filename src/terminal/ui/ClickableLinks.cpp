/*
 * Finds the link drawn under a pointer position and opens it through LinkPolicy. at() reads the
 * emulator under the session's lock and returns a Link by value, so open() works from that copy
 * without the lock. armed() judges the modifier keys alone; neither at() nor open() asks it.
 */
#include "terminal/ui/ClickableLinks.h"

#include "platform/ui/OutsideText.h"
#include "terminal/LinkPolicy.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/FramePresenter.h"
#include "terminal/ui/TerminalRowPainter.h"
#include "vt/TerminalEmulator.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

ClickableLinks::ClickableLinks(QWidget &view, TerminalSession &session, const FramePresenter &shown,
                               const TerminalRowPainter &cells)
    : m_view(view), m_session(session), m_emulator(*session.emulator().get()), m_shown(shown),
      m_cells(cells)
{
}

bool ClickableLinks::armed(Qt::KeyboardModifiers modifiers) const
{
    return m_highlight != Highlight::Modifier || (modifiers & Qt::ControlModifier);
}

std::optional<ClickableLinks::Link> ClickableLinks::at(const QPointF &position) const
{
    // Held for the whole lookup: pointAt() reads the emulator too, so the line and the cells
    // searched belong to one state of the screen.
    const TerminalSession::Lock locked = m_session.lock();
    const TerminalPoint point = m_shown.pointAt(position);
    // Held to the last cell, while pointAt() may give a column one past it: at 80 columns of 8
    // pixels, x = 645 gives 80 and becomes 79.
    const int column = qMin(int(position.x()) / m_cells.cellWidth(), m_emulator.columns() - 1);
    const auto link = TerminalLinks::at(m_emulator, point.line, column, m_mode);
    if (!link)
        return std::nullopt;
    const int top = qBound(0, int(position.y()) / m_cells.cellHeight(), m_emulator.rows() - 1) *
                    m_cells.cellHeight();
    // last is inclusive, hence the + 1: cells 3 to 5 at 8 pixels each start at 24 and are 24 wide.
    const QRect area(link->first * m_cells.cellWidth(), top,
                     (link->last - link->first + 1) * m_cells.cellWidth(), m_cells.cellHeight());
    return Link{link->target, link->shown, link->fromProgram, area};
}

void ClickableLinks::open(const Link &link)
{
    const std::optional<QUrl> address = LinkPolicy::openable(link.target);
    if (!address)
        return;
    if (!LinkPolicy::showsOtherTarget(link.shown, link.target)) {
        QDesktopServices::openUrl(*address);
        return;
    }
    // The text on screen says one thing; the address it opens is shown before it opens. (The
    // terminal view's texts: it asks.)
    QMessageBox *sheet = OutsideText::messageBox(
        QMessageBox::Question, QCoreApplication::translate("TerminalView", "Open Link"),
        QCoreApplication::translate("TerminalView", "Open this address?"),
        address->toString(QUrl::FullyEncoded), m_view.window());
    sheet->setObjectName(QStringLiteral("openLink"));
    QAbstractButton *openButton = sheet->addButton(
        QCoreApplication::translate("TerminalView", "Open"), QMessageBox::AcceptRole);
    sheet->addButton(QMessageBox::Cancel);
    sheet->setDefaultButton(qobject_cast<QPushButton *>(openButton));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The address is copied in, as link may be gone when the sheet finishes. With the view as
    // context, the connection ends with the view.
    QObject::connect(sheet, &QMessageBox::finished, &m_view, [sheet, openButton, url = *address] {
        if (sheet->clickedButton() == openButton)
            QDesktopServices::openUrl(url);
    });
    sheet->open();
}
