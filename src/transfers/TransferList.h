#pragma once

#include "transfers/Transfer.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <functional>
#include <memory>
#include <vector>

// A browser's transfer list, oldest first, as the transfers drawer shows it: one row per
// entry, a role per field and the entry's class. Entries are found by id through an index;
// a change of one entry changes its row only, and removals remove rows in place. Main thread
// only.
class TransferList : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        UploadRole,
        StartedRole,
        FractionRole,
        FileRole,
        BytesPerSecondRole, // invalid while unknown
        TimeLeftRole,       // invalid while unknown
        ErrorRole,          // invalid while none
        StoppedRole,
        DoneRole,
        DetailRole,
        FinishedAtRole, // invalid while none
        SizeRole,       // invalid while unknown
        ResumableRole,
        ClassRole, // Transfer::Class as an int
    };

    explicit TransferList(QObject *parent = nullptr);
    ~TransferList() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    qsizetype count() const { return qsizetype(m_entries.size()); }
    const Transfer &at(qsizetype row) const { return *m_entries[size_t(row)]; }
    // The entry with id, or none.
    const Transfer *find(const QUuid &id) const;
    // The same, for running its steps, which change nothing the list shows.
    Transfer *job(const QUuid &id);
    // The ids in list order.
    QList<QUuid> ids() const;

    void append(std::unique_ptr<Transfer> transfer);
    // Changes the entry with id in one step; nothing when there is none.
    void change(const QUuid &id, const std::function<void(Transfer &)> &changing);
    // Removes the entries with these ids, each run of neighbours at once.
    void remove(const QSet<QUuid> &ids);

private:
    qsizetype row(const QUuid &id) const;
    void reindex() const;

    std::vector<std::unique_ptr<Transfer>> m_entries;
    // Row by id; rebuilt on the next lookup after a removal.
    mutable QHash<QUuid, qsizetype> m_rows;
    mutable bool m_stale = false;
};
