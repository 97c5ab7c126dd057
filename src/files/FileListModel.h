#pragma once

#include "files/FileSource.h"
#include "files/SortOrder.h"
#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QItemSelectionModel;
template <typename T> class QFuture;

// A file list of either side as a tree: the source's rows in outline order (hidden files,
// folders first, sort order and filter applied), each expanded folder holding the rows listed
// inside it. The changes of one listing are gathered
// into one update on the next event-loop turn, which inserts, removes and changes only the rows
// that differ (a new order moves the rows, a new folder resets the list), so that the selection
// and the expanded folders stay with their rows. A large listing is ordered, filtered and, for a
// new folder or another filter or order, built into rows off the main thread; only the latest
// of those computations lands, and the main thread then only swaps the rows in (keeping the
// selected rows and the expanded folders of the same folder) or changes those that differ;
// rows of the same folder that differ from those shown in many runs (a name filter typed), or
// that come into an empty list, are built off the main thread too and swapped in as inserted
// rows or one new layout, never as a new list. Main thread only.
//
// Columns: name, size, modified, permissions, owner, group; their ids in the saved layout are
// FileColumns::ids(), in this order.
class FileListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column {
        NameColumn,
        SizeColumn,
        ModifiedColumn,
        PermissionsColumn,
        OwnerColumn,
        GroupColumn,
        ColumnCount
    };
    enum Role {
        // The row's identifier (a path relative to the source's folder).
        IdRole = Qt::UserRole + 1,
        // RemoteFile::Kind as an int.
        KindRole,
        // A folder or a link to a folder: it can be expanded.
        FolderRole,
        // The size in bytes, the date as a QDateTime: for sorting and tests.
        RawRole,
    };

    explicit FileListModel(FileSource *source, QObject *parent = nullptr);
    ~FileListModel() override;

    FileSource *source() const { return m_source; }

    // Rows whose names begin with "." are shown; off at first.
    bool showsHidden() const { return m_showHidden; }
    void setShowHidden(bool shown);
    // Folders and links to folders come before the other rows; on at first.
    bool foldersFirst() const { return m_foldersFirst; }
    void setFoldersFirst(bool first);
    // The text typed into the list's filter field.
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);
    const SortOrder &sortOrder() const { return m_sortOrder; }
    void setSortOrder(const SortOrder &order);
    // Search results in place of the folder: a flat list, hidden names dropped unless shown,
    // sorted, with no filter, folders first or rows listed inside; none: the folder again.
    const std::optional<QList<RemoteFile>> &results() const { return m_results; }
    void setResults(std::optional<QList<RemoteFile>> results);
    bool showsResults() const { return m_results.has_value(); }

    // The rows selected in the list, kept with their rows while the listing changes; views
    // of this list share it.
    QItemSelectionModel *selectionModel() const { return m_selection; }
    // Whether the folder row is expanded at its source.
    bool isExpanded(const QModelIndex &index) const;
    // Asks the source to list the folder row inside it, or to take those rows away.
    void setExpanded(const QModelIndex &index, bool expanded);

    // The row at index; a default row for an invalid index.
    RemoteFile file(const QModelIndex &index) const;
    // The index (first column) of the row with this identifier, or an invalid one.
    QModelIndex indexOf(const QString &id) const;
    // Every row in outline order.
    QList<RemoteFile> rows() const;
    // The rows shown, in outline order, as they were when they last changed: a snapshot that
    // never changes, so that work on every row (measuring them) can go off the main thread.
    struct Shown {
        // The listing that rows point into.
        FileListing listing;
        QList<const RemoteFile *> rows;
        // Search results: rows are named by their identifier.
        bool flat = false;
    };
    std::shared_ptr<const Shown> shown() const { return m_shown; }
    // Calls visit with every row in outline order, copying none.
    void forEachRow(const std::function<void(const RemoteFile &)> &visit) const;

    // Reads the source and computes its rows now, on this thread, instead of with the next
    // event-loop turn (or off the main thread for a large listing); a computation still running
    // is outdated by it.
    void update();
    // Whether rows are still to come: the source's change waits for the next event-loop turn or
    // its rows are being computed off the main thread.
    bool isUpdating() const { return m_scheduled || m_computing; }
    // Listings of at least this many rows, those of expanded folders counted, are computed off
    // the main thread, and so are those of a list that shows that many; smaller ones at once,
    // so that small lists change without delay.
    static constexpr qsizetype BackgroundRows = 3000;
    // More runs of rows removed and inserted at one level than this change it as one new
    // layout instead.
    static constexpr qsizetype ManyRuns = 64;
    qsizetype backgroundRows() const { return m_backgroundRows; }
    void setBackgroundRows(qsizetype rows) { m_backgroundRows = rows; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Makes the column the first sort key, in that direction; the keys before stay behind it
    // and break its ties.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The order after sorting by the column: it first, the earlier keys after it.
    static SortOrder sortedBy(const SortOrder &before, int column, Qt::SortOrder order);

    // A byte count in SI units as people read them: "Zero bytes", "1 byte", "512 bytes",
    // "1.5 kB", "3.2 MB".
    static QString sizeText(qint64 bytes);
    // A listed date in the locale's short form: day and time to the minute (listings give no
    // seconds), the day alone for a row listed with a year, nothing for a date that could not
    // be read.
    static QString dateText(const RemoteFile &file);
    // The permission bits of the row's mode in base 8 ("755", "4755"); empty when the mode
    // gives none.
    static QString octalText(const RemoteFile &file);
    // Texts of the column's cells among which is the widest any row can show in this locale:
    // sizes of every unit with the largest numbers, dates of every month at the widest times.
    // Empty for a column whose texts are the listing's own (name, owner, group) and for
    // permissions, which are measured in their own font.
    static QStringList widestTexts(int column);

Q_SIGNALS:
    // A row was expanded or collapsed at the source; a view shows it so.
    void expansionChanged(const QModelIndex &index, bool expanded);
    // The filter text changed (the rows follow, when any differ).
    void filterChanged(const QString &filter);

private:
    struct Node;
    struct Wanted;
    struct Prepared;
    using ById = QHash<QString, Node *>;

    void schedule();
    // What the rows are made of: the source's listing, or the search results in its rows.
    FileListing shownListing() const;
    // Reads the source and computes its rows: at once when they are few, else off the main
    // thread.
    void compute();
    // Sets one of the inputs that order and filter the rows, and computes them again when it
    // changed. True when it changed.
    template <typename T, typename V> bool changeInput(T &input, V &&value)
    {
        if (input == value)
            return false;
        input = std::forward<V>(value);
        m_inputsChanged = true;
        compute();
        return true;
    }
    // The rows of the listing as this model's inputs order them: a new tree when the listing
    // is of another folder, else the wanted rows of each level; of the same folder, also a new
    // tree when the rows shown before (`before`, which the tree holds when the result lands)
    // were none or differ from these in many runs (swapped in without a reset). Touches no
    // member: it runs on any thread. Gives up (returns nothing) once `latest` has moved past
    // `generation`.
    static std::shared_ptr<Prepared>
    prepared(FileListing listing, const QString &filter, bool showHidden, bool foldersFirst,
             const SortOrder &sortOrder, bool flat, bool reset, std::shared_ptr<const Shown> before,
             quint64 generation, const std::atomic<quint64> &latest);
    // Of a new tree for the same folder: how it is swapped in and what the views are told.
    enum class Swap {
        // Not at all: the wanted rows change the tree in place.
        None,
        // The tree shown is empty: the new rows are inserted.
        Inserted,
        // Many runs of rows removed or inserted: one new layout, the views' indexes following
        // their rows.
        Relaid,
    };
    static Swap swapFor(const QList<const RemoteFile *> &before,
                        const QList<const RemoteFile *> &after);
    // Swaps the prepared tree in as its swap says; false when it can't be (the tree shown is
    // not the one it was prepared against).
    bool swapped(Prepared &prepared);
    // Tells the views of the rows whose values changed, in runs of neighbouring rows.
    void changedRows(std::vector<Node *> rows);
    // Shows the rows of the computation once it ends, unless a later one was asked for.
    QCoro::Task<void> land(QFuture<std::shared_ptr<Prepared>> computing);
    // Shows the computed rows: swaps the tree in, or changes the rows that differ.
    void apply(std::shared_ptr<Prepared> prepared);
    Node *node(const QModelIndex &index) const;
    QModelIndex indexOf(const Node *node, int column = 0) const;
    // Makes the row as parent's next one, and finds it by its identifier.
    static std::unique_ptr<Node> made(Node *parent, RemoteFile row, ById &byId);
    // Takes the wanted row at place as parent's next one, with the rows listed inside it, and
    // finds it by its identifier.
    std::unique_ptr<Node> taken(Node *parent, Wanted &wanted, qsizetype place);
    // Brings the rows under parent in line with the wanted ones: removes, changes, orders and
    // inserts, then does the same one level down.
    void sync(Node *parent, Wanted &all);
    // The level's rows (places in all) made the wanted ones as one new layout.
    void relaid(Node *parent, const QModelIndex &at, const QList<qsizetype> &wanted,
                const std::vector<Node *> &found, Wanted &all);
    // The rows that stay take the wanted rows' values; the views are told of those that
    // differ.
    void changed(const QList<qsizetype> &wanted, const std::vector<Node *> &found, Wanted &all);
    // Takes the row and those inside it out of the lookup; returns how many they are.
    qsizetype forget(const Node &node);
    // Lets go of what holds this many rows: many are freed on the reading pool.
    template <typename Held> void letGo(Held held, qsizetype rows) const;
    // The selected rows and the current one, by identifier, to select again in a new tree.
    struct Selected {
        QStringList ids;
        QString current;
        int column = 0;
    };
    Selected selected() const;
    void reselect(const Selected &selected);
    static void renumber(Node &parent, size_t from = 0);

    QPointer<FileSource> m_source;
    bool m_showHidden = false;
    bool m_foldersFirst = true;
    QString m_filter;
    SortOrder m_sortOrder = SortOrder::byName();
    std::optional<QList<RemoteFile>> m_results;
    // The rows shown are search results, not the folder's outline.
    bool m_flat = false;
    QItemSelectionModel *m_selection;
    std::unique_ptr<Node> m_root;
    QHash<QString, Node *> m_byId;
    std::shared_ptr<const Shown> m_shown = std::make_shared<Shown>();
    QString m_folder;
    QSet<QString> m_expanded;
    bool m_scheduled = false;
    bool m_computing = false;
    // The filter, the order, hidden rows or folders first changed since rows last landed.
    bool m_inputsChanged = false;
    qsizetype m_backgroundRows = BackgroundRows;
    // The computation whose rows may land; read by the running ones, so that those outdated
    // stop early.
    quint64 m_generation = 0;
    std::shared_ptr<std::atomic<quint64>> m_latest;
    // Last: goes first.
    AwaitGuard m_guard;
};
