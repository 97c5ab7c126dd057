#pragma once

#include "sync/SyncComparison.h"

#include <QAbstractListModel>
#include <QList>

// The summary of a sync plan as one list: each section's header, its title with the number of
// its rows, followed by its rows. Headers are not selectable. Names from either side show as
// one line of plain text. Main thread only.
class SyncSummaryModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // True for a section's header.
        HeaderRole = Qt::UserRole + 1,
    };

    explicit SyncSummaryModel(QObject *parent = nullptr);

    void setSummary(const SyncComparison::Summary &summary);
    const SyncComparison::Summary &summary() const { return m_summary; }

    // A section's header: its title with the number of its rows in brackets.
    static QString header(SyncComparison::Section section, qsizetype rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // The section of a row and the row within it; -1 for its header.
    std::pair<qsizetype, qsizetype> locate(int row) const;

    SyncComparison::Summary m_summary;
    // The list row of each section's header.
    QList<int> m_starts;
    int m_rows = 0;
};
