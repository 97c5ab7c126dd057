#include "sync/SyncSummaryModel.h"

#include "platform/Text.h"
#include "remote/RemoteText.h"

#include <QFont>
#include <algorithm>
#include <limits>

SyncSummaryModel::SyncSummaryModel(QObject *parent) : QAbstractListModel(parent) {}

void SyncSummaryModel::setSummary(const SyncComparison::Summary &summary)
{
    // A new plan is a new list: nothing of the old one stays.
    beginResetModel();
    m_summary = summary;
    m_starts.clear();
    int row = 0;
    for (const SyncComparison::Part &part : std::as_const(m_summary)) {
        m_starts.append(row);
        row += 1 + int(part.rows.size());
    }
    m_rows = row;
    endResetModel();
}

QString SyncSummaryModel::header(SyncComparison::Section section, qsizetype rows)
{
    // Each with its number, as one text.
    const int count = int(std::min<qsizetype>(rows, std::numeric_limits<int>::max()));
    switch (section) {
    case SyncComparison::Section::ToServer:
        return tr("To the server (%L1)").arg(count);
    case SyncComparison::Section::ToLocal:
        return tr("To this computer (%L1)").arg(count);
    case SyncComparison::Section::DeletedOnServer:
        return tr("Deleted on the server (%L1)").arg(count);
    case SyncComparison::Section::ToTrash:
        return tr("To the Trash (%L1)").arg(count);
    case SyncComparison::Section::Conflicts:
        return tr("Left alone: different on both sides (%L1)").arg(count);
    }
    return {};
}

int SyncSummaryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

std::pair<qsizetype, qsizetype> SyncSummaryModel::locate(int row) const
{
    const auto after = std::upper_bound(m_starts.cbegin(), m_starts.cend(), row);
    const qsizetype section = qsizetype(after - m_starts.cbegin()) - 1;
    return {section, row - m_starts.at(section) - 1};
}

QVariant SyncSummaryModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto [section, item] = locate(index.row());
    const SyncComparison::Part &part = m_summary.at(section);
    const bool isHeader = item < 0;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (isHeader)
            return header(part.section, part.rows.size());
        // Names come from the disk and the server.
        return Text::oneLine(RemoteText::shown(part.rows.at(item)));
    case HeaderRole:
        return isHeader;
    case Qt::FontRole:
        if (isHeader) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags SyncSummaryModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (data(index, HeaderRole).toBool())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
