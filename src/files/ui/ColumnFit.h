#pragma once

#include "files/ui/TableSpot.h"

#include <QList>
#include <QObject>
#include <functional>
#include <optional>

class QHeaderView;
class QMenu;
class QMouseEvent;
class QTreeView;
template <typename T> class QFuture;

// Fitting a file table's columns: to their contents, from the header's menu or with a
// double-click on a column's right edge, and to the width of the table, from the header's
// menu or once when a table first shows rows. One filter serves every table: each table
// registers its entry under its own identifier and has the filter watch its header. Main
// thread only.
class ColumnFit : public QObject, public TableFilter<ColumnFit> {
    Q_OBJECT
public:
    // The width the content of the column with this header title wants, or none when the
    // table cannot tell.
    using Measure = std::function<std::optional<int>(const QString &title)>;
    struct Entry {
        TableSpot spot;
        Measure measure;
        // The least width of each column by its logical index; a column not listed may go
        // down to the header's minimum.
        QList<int> least;
        // Readies the measures of every column (a large table measures its rows off the main
        // thread); a fit waits for it, then measures. None: measured when asked.
        std::function<QFuture<void>()> prepare;
    };

    // Registers the table under `id`, replacing an earlier entry with that key.
    static void set(const QUuid &id, QWidget *window, QTreeView *view, Measure measure,
                    QList<int> least, std::function<QFuture<void>()> prepare = {});
    // Has the filter watch the table's header.
    static void watch(QTreeView *table);

    // Fits the shown columns of the table registered under `id` to its width: each column
    // takes the width its content wants, none below its least width, and the table's fill
    // column (ColumnFill) takes what they leave, so that a long name neither squeezes the
    // other columns nor does a wide table stretch them.
    static void fitToWindow(const QUuid &id);
    // Sets each shown column of the table registered under `id` to the width its content
    // wants; a column whose content width is unknown keeps its width.
    static void fitContents(const QUuid &id);
    // Adds a separator and the two fit commands for the table registered under `id`.
    static void addFitEntries(QMenu *menu, const QUuid &id);
    // The width of a column whose widest content is `content` pixels wide: room for that and
    // for the header's title, and the cell's margins.
    static int widthFor(int content, const QHeaderView &header, int logical);

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // The columns of the table registered under `id` were fitted (on instance()).
    void fitted(const QUuid &id);

private:
    friend class TableFilter<ColumnFit>;
    using QObject::QObject;
    // The header whose viewport received an event, and its table; none for other widgets.
    static QHeaderView *headerOf(QObject *watched);
    // Asks the header for its own menu: handled when it has one and belongs to a table.
    bool menu(QHeaderView *header, const QMouseEvent &press);
    // Fits the column whose right edge lies within 4 pixels of a double-click.
    static bool fit(QHeaderView *header, const QMouseEvent &click);
    // Sets the column to the width its content wants; false when that width is unknown.
    static bool fitColumn(QHeaderView &header, const Entry &entry, int logical);
    static std::optional<int> contentWidth(const Entry &entry, const QHeaderView &header,
                                           int logical);
    static int least(const Entry &entry, const QHeaderView &header, int logical);
    static void fitContents(QTreeView &table, const Entry &entry);
    // Runs fit on the table registered under `id` once its measures are ready: at once, or
    // on a later turn when they are being measured; nothing when the table went meanwhile.
    static void whenMeasured(const QUuid &id,
                             const std::function<void(QTreeView &, const Entry &)> &fit);

    // The header whose menu a right press just showed: the context-menu event that the same
    // press brings next must not show it again.
    QPointer<QObject> m_menuShownOn;
};
