#include "terminal/ui/ClickableLinks.h"

#include "platform/ui/OutsideText.h"
#include "terminal/LinkPolicy.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/TerminalView.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

ClickableLinks::ClickableLinks(TerminalView &view) : m_view(view) {}

bool ClickableLinks::armed(Qt::KeyboardModifiers modifiers) const
{
    return m_highlight != Highlight::Modifier || (modifiers & Qt::ControlModifier);
}

std::optional<ClickableLinks::Link> ClickableLinks::at(const QPointF &position) const
{
    const TerminalSession::Lock locked = m_view.session()->lock();
    const TerminalEmulator &emulator = *m_view.m_emulator;
    const TerminalRowPainter &cells = m_view.m_painter;
    const TerminalPoint point = m_view.pointAt(position);
    const int column = qMin(int(position.x()) / cells.cellWidth(), emulator.columns() - 1);
    const auto link = TerminalLinks::at(emulator, point.line, column, m_mode);
    if (!link)
        return std::nullopt;
    const int top =
        qBound(0, int(position.y()) / cells.cellHeight(), emulator.rows() - 1) * cells.cellHeight();
    const QRect area(link->first * cells.cellWidth(), top,
                     (link->last - link->first + 1) * cells.cellWidth(), cells.cellHeight());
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
    // The text on screen says one thing; the address it opens is shown before it opens.
    // (The view's texts, as it shows the question.)
    QMessageBox *sheet =
        OutsideText::messageBox(QMessageBox::Question, TerminalView::tr("Open Link"),
                                TerminalView::tr("Open this address?"),
                                address->toString(QUrl::FullyEncoded), m_view.window());
    sheet->setObjectName(QStringLiteral("openLink"));
    QAbstractButton *openButton =
        sheet->addButton(TerminalView::tr("Open"), QMessageBox::AcceptRole);
    sheet->addButton(QMessageBox::Cancel);
    sheet->setDefaultButton(qobject_cast<QPushButton *>(openButton));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(sheet, &QMessageBox::finished, &m_view, [sheet, openButton, url = *address] {
        if (sheet->clickedButton() == openButton)
            QDesktopServices::openUrl(url);
    });
    sheet->open();
}
