#pragma once

#include <QList>
#include <QObject>
#include <optional>

class QHeaderView;
class QTreeView;

// Shows a table's columns so that they fill the width of its rows. Each column has a width of
// its own (as saved, as the user or a fit command left it); the table shows them as they are
// where they fit, the fill column taking what the others leave. Narrower, the fill column gives
// way first, down to its least width, then the others in proportion, none below its least;
// only then does the table scroll sideways. A user's drag of a column edge takes the
// difference from the column after it, so the edge follows the mouse. Main thread only.
class ColumnFill : public QObject {
    Q_OBJECT
public:
    // fill: the logical index of the column that takes the spare width; least: each column's
    // least width by logical index. The table owns the fill.
    ColumnFill(QTreeView *table, int fill, QList<int> least);

    // The shown columns of a header by logical index, in the order they show.
    static QList<int> shownColumns(const QHeaderView &header);

    // Each column's own width by logical index.
    const QList<int> &widths() const { return m_widths; }
    // Gives the columns these widths of their own (each raised to its least) and shows them.
    void setWidths(const QList<int> &widths);
    // Each column's least width by logical index, from now on: own widths below it are raised.
    void setLeast(const QList<int> &least);
    // Sizes the shown columns from their own widths to the rows' width now. The table calls
    // it whenever that width changes and after it hides a column.
    void fill();

Q_SIGNALS:
    // A column's own width changed: the user dragged an edge, or a fit command sized it.
    void widthsChanged();

protected:
    // Follows the left button on the header: a drag of a column edge.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void columnResized(int column, int oldWidth, int newWidth);
    int leastWidth(int column) const;

    QTreeView *m_table;
    int m_fill;
    QList<int> m_least;
    QList<int> m_widths;
    // Set while this sizes the columns: those changes are not widths of the columns' own.
    bool m_applying = false;
    // The left mouse button is down on the header: a width that changes now is dragged.
    bool m_dragging = false;
    // The columns' own and shown widths, by logical index, when the button went down.
    struct Pressed {
        QList<int> own;
        QList<int> shown;
    };
    std::optional<Pressed> m_pressed;
};
