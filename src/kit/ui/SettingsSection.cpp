/*
 * Lays out a header, a painted group of rows and a footer in one column. Every row goes in
 * together with a line above it, and an event filter on the row reports when it is shown or
 * hidden. updateLines() then decides afresh which lines are visible.
 */
#include "kit/ui/SettingsSection.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr qreal groupRadius = 8;

// The rounded group behind a section's rows, a shade apart from the window.
class RowGroup : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The text colour at low opacity darkens a light window and lightens a dark one, so no
        // separate colours are needed.
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.05);
        QColor edge = palette().color(QPalette::WindowText);
        edge.setAlphaF(0.12);
        QPainterPath path;
        // A one pixel pen is centred on its path; the half pixel inset keeps the outline inside
        // the widget and on whole pixels.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), groupRadius,
                            groupRadius);
        painter.fillPath(path, fill);
        painter.setPen(QPen(edge, 1));
        painter.drawPath(path);
    }
};

} // namespace

SettingsSection::SettingsSection(const QString &header, QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    if (!header.isEmpty()) {
        auto *title = new QLabel(header, this);
        title->setTextFormat(Qt::PlainText);
        QFont font = title->font();
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        title->setContentsMargins(4, 0, 4, 0);
        m_layout->addWidget(title);
    }
    m_group = new RowGroup(this);
    m_rows = new QVBoxLayout(m_group);
    m_rows->setContentsMargins(12, 4, 12, 4);
    m_rows->setSpacing(0);
    m_layout->addWidget(m_group);
}

void SettingsSection::addRow(QWidget *row)
{
    auto *line = new QFrame(m_group);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Midlight);
    m_rows->addWidget(line);
    row->setParent(m_group);
    row->setContentsMargins(0, 6, 0, 6);
    m_rows->addWidget(row);
    row->installEventFilter(this);
    // The row must be in the list before updateLines() runs. The count only grows, even if a row
    // is destroyed later.
    m_rowList.append({row, line});
    ++m_rowCount;
    updateLines();
}

bool SettingsSection::eventFilter(QObject *watched, QEvent *event)
{
    // These events report a child being shown or hidden explicitly, even while the form itself is
    // not visible.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
        updateLines();
    return QWidget::eventFilter(watched, event);
}

void SettingsSection::updateLines()
{
    // Whether an earlier row is shown. For rows shown, hidden, shown the lines come out off, off,
    // on; the first shown row never has one. A destroyed row leaves a null pointer and counts as
    // hidden.
    bool above = false;
    for (const Row &row : std::as_const(m_rowList)) {
        // Hidden by its owner; a row not shown yet only waits for the form to show.
        const bool shown =
            row.widget &&
            !(row.widget->isHidden() && row.widget->testAttribute(Qt::WA_WState_ExplicitShowHide));
        row.line->setVisible(shown && above);
        above = above || shown;
    }
}

void SettingsSection::addRow(const QString &label, QWidget *control)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLabel(label, row);
    text->setTextFormat(Qt::PlainText);
    // A long label wraps instead of making the form wider than its window.
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    addRow(row);
}

void SettingsSection::setFooter(QWidget *footer)
{
    if (m_footer) {
        m_layout->removeWidget(m_footer);
        // Leaving the layout does not hide a widget, and deleteLater() acts only back in the event
        // loop, so the old footer is hidden at once.
        m_footer->hide();
        m_footer->deleteLater();
    }
    m_footer = footer;
    if (footer) {
        footer->setParent(this);
        footer->setContentsMargins(4, 0, 4, 0);
        m_layout->addWidget(footer);
    }
}
