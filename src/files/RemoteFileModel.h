#pragma once

#include "files/RemoteFile.h"
#include "files/SortOrder.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>
#include <vector>

class Defaults;
class FileBrowser;

// The server list of a file panel as a tree: the browser's shown rows in outline order
// (hidden files, folders first, sort order and filter applied), each expanded folder holding
// the rows listed inside it. Columns: name, size, date modified, kind. The model follows the
// browser's signals, gathering the changes of one listing into one reset. Main thread only.
class RemoteFileModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { NameColumn, SizeColumn, ModifiedColumn, KindColumn, ColumnCount };
    enum Role {
        // The row's identifier (a path relative to the browser's folder).
        IdRole = Qt::UserRole + 1,
        // RemoteFile::Kind as an int.
        KindRole,
        // A folder or a link to a folder: it can be expanded.
        FolderRole,
        // The size in bytes, the date as a QDateTime: for sorting and tests.
        RawRole,
    };

    // Hidden files and folders-first follow the server side's settings.
    RemoteFileModel(FileBrowser *browser, const Defaults &settings, QObject *parent = nullptr);
    ~RemoteFileModel() override;

    FileBrowser *browser() const { return m_browser; }

    // The text typed into the list's filter field.
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);
    const SortOrder &sortOrder() const { return m_sortOrder; }
    void setSortOrder(const SortOrder &order);

    // The row at index; a default row for an invalid index.
    RemoteFile file(const QModelIndex &index) const;
    // The index (first column) of the row with this identifier, or an invalid one.
    QModelIndex indexOf(const QString &id) const;
    // Every row in outline order.
    QList<RemoteFile> rows() const;

    // Reads the browser now instead of with the next event-loop turn.
    void rebuild();

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Name, size and date sort; the kind column has no order of its own.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // A byte count in the units people read: "512 bytes", "1.5 KB", "3.2 MB".
    static QString sizeText(qint64 bytes);
    // A listed date in the locale's short form: day and time to the minute (listings give no
    // seconds), the day alone for a row listed with a year, nothing for a date that could not
    // be read.
    static QString dateText(const RemoteFile &file);
    static QString kindText(const RemoteFile &file);

private:
    struct Node {
        RemoteFile file;
        // Index in m_nodes of the parent; -1 for a row of the listed folder.
        int parent = -1;
        // Position among its parent's rows.
        int row = 0;
        std::vector<int> children;
    };

    void schedule();
    const Node *node(const QModelIndex &index) const;

    QPointer<FileBrowser> m_browser;
    const Defaults &m_settings;
    QString m_filter;
    SortOrder m_sortOrder = SortOrder::byName();
    std::vector<Node> m_nodes;
    std::vector<int> m_top;
    QHash<QString, int> m_byId;
    bool m_scheduled = false;
};
