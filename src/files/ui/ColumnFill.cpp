#include "files/ui/ColumnFill.h"

#include "files/ColumnWidths.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTreeView>
#include <algorithm>

ColumnFill::ColumnFill(QTreeView *table, int fill, QList<int> least)
    : QObject(table), m_table(table), m_fill(fill), m_least(std::move(least))
{
    QHeaderView *header = table->header();
    for (int column = 0; column < header->count(); ++column)
        m_widths.append(std::max(header->sectionSize(column), leastWidth(column)));
    connect(header, &QHeaderView::sectionResized, this, &ColumnFill::columnResized);
    connect(header, &QHeaderView::sectionMoved, this, &ColumnFill::fill);
    header->viewport()->installEventFilter(this);
}

QList<int> ColumnFill::shownColumns(const QHeaderView &header)
{
    QList<int> columns;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (!header.isSectionHidden(logical))
            columns.append(logical);
    }
    return columns;
}

int ColumnFill::leastWidth(int column) const
{
    return std::max(m_least.value(column, 0), m_table->header()->minimumSectionSize());
}

void ColumnFill::setLeast(const QList<int> &least)
{
    m_least = least;
    setWidths(m_widths);
}

void ColumnFill::setWidths(const QList<int> &widths)
{
    for (qsizetype column = 0; column < m_widths.size(); ++column)
        m_widths[column] =
            std::max(widths.value(column, m_widths.at(column)), leastWidth(int(column)));
    fill();
}

void ColumnFill::columnResized(int column, int oldWidth, int newWidth)
{
    if (m_applying)
        return;
    QHeaderView &header = *m_table->header();
    // Hiding a column passes through a width of 0 while it still counts as shown: filling
    // now would give it its width back. Who hides it fills afterwards.
    if (newWidth == 0)
        return;
    // Showing it comes back from 0: not a width of its own, but the others make room.
    if (oldWidth == 0 || header.isSectionHidden(column)) {
        fill();
        return;
    }
    if (m_dragging && m_pressed) {
        // The header sizes the dragged column from its width at the press plus the distance
        // dragged. That distance moves the columns' own widths as they were at the press, not
        // the widths a narrow list squeezed them to, which would then become their own.
        const QList<int> columns = shownColumns(header);
        QList<int> own;
        QList<int> least;
        for (const int logical : columns) {
            own.append(m_pressed->own.value(logical));
            least.append(leastWidth(logical));
        }
        const qsizetype index = columns.indexOf(column);
        const int dragged = newWidth - m_pressed->shown.value(column);
        const QList<int> widths = ColumnWidths::dragged(own, least, index, own.at(index) + dragged);
        for (qsizetype i = 0; i < columns.size(); ++i)
            m_widths[columns.at(i)] = std::max(widths.at(i), least.at(i));
    } else {
        m_widths[column] = std::max(newWidth, leastWidth(column));
    }
    fill();
    Q_EMIT widthsChanged();
}

void ColumnFill::fill()
{
    QHeaderView &header = *m_table->header();
    const QList<int> columns = shownColumns(header);
    const qsizetype fill = columns.indexOf(m_fill);
    if (fill < 0)
        return;
    QList<int> own;
    QList<int> least;
    for (const int logical : columns) {
        own.append(m_widths.value(logical));
        least.append(leastWidth(logical));
    }
    const QList<int> widths = ColumnWidths::filled(own, least, fill, m_table->viewport()->width());
    const QScopedValueRollback applying(m_applying, true);
    for (qsizetype i = 0; i < columns.size(); ++i)
        header.resizeSection(columns.at(i), widths.at(i));
}

bool ColumnFill::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table->header()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_dragging = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
            QList<int> shown;
            for (int logical = 0; logical < m_table->header()->count(); ++logical)
                shown.append(m_table->header()->sectionSize(logical));
            m_pressed = Pressed{m_widths, shown};
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_dragging = false;
            m_pressed.reset();
        }
    }
    return false;
}
