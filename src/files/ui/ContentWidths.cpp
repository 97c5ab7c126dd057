#include "files/ui/ContentWidths.h"

#include "files/ui/CompareMark.h"
#include "files/ui/WidestText.h"
#include "remote/ReadingPool.h"

#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace {

// The room of the name column's icon and chevron, as the content width of a name counts it.
constexpr int NameRoom = 40;

} // namespace

int ContentWidths::column(const Rows &rows, int column, const QPaintDevice *device)
{
    const QList<const RemoteFile *> &shown = rows.shown->rows;
    WidestText widest(column == FileListModel::PermissionsColumn ? rows.fixed : rows.font, device);
    if (column == FileListModel::NameColumn) {
        // Search results: named by their identifier, not indented, not compared.
        for (const RemoteFile *row : shown) {
            if (rows.shown->flat)
                widest.add(row->id(), NameRoom);
            else
                widest.add(row->name, row->depth() * LevelIndent + NameRoom +
                                          (!rows.marks.isEmpty() && rows.marks.contains(row->id())
                                               ? CompareMark::Width
                                               : 0));
        }
        return widest.widest();
    }
    // Sizes, dates, owners and groups repeat: each value is put into words and measured once.
    QSet<qint64> sizes;
    // Dates by whether the listing gave only the day.
    QSet<QDateTime> dates[2];
    QSet<QString> texts;
    for (const RemoteFile *row : shown) {
        switch (column) {
        case FileListModel::SizeColumn:
            // A folder's size cell is empty.
            if (!row->leadsToFolder())
                sizes.insert(row->size);
            break;
        case FileListModel::ModifiedColumn:
            dates[row->dayOnly].insert(row->modified);
            break;
        case FileListModel::PermissionsColumn:
            texts.insert(row->permissions());
            break;
        case FileListModel::OwnerColumn:
            texts.insert(row->owner);
            break;
        case FileListModel::GroupColumn:
            texts.insert(row->group);
            break;
        }
    }
    for (const qint64 size : std::as_const(sizes))
        texts.insert(FileListModel::sizeText(size));
    for (const bool dayOnly : {false, true}) {
        RemoteFile dated;
        dated.dayOnly = dayOnly;
        for (const QDateTime &date : std::as_const(dates[dayOnly])) {
            dated.modified = date;
            texts.insert(FileListModel::dateText(dated));
        }
    }
    for (const QString &text : std::as_const(texts))
        widest.add(text);
    return widest.widest();
}

QFuture<QList<int>> ContentWidths::measuring(Rows rows, int dpi)
{
    return QtConcurrent::run(&readingPool(), [rows = std::move(rows), dpi]() mutable {
        // Fonts of this thread's own, and a device of the table's resolution.
        QFont font;
        font.fromString(rows.font.toString());
        QFont fixed;
        fixed.fromString(rows.fixed.toString());
        rows.font = font;
        rows.fixed = fixed;
        QImage device(1, 1, QImage::Format_ARGB32);
        const int perMeter = int(std::lround(dpi / 0.0254));
        device.setDotsPerMeterX(perMeter);
        device.setDotsPerMeterY(perMeter);
        QList<int> widths;
        for (int column = 0; column < FileListModel::ColumnCount; ++column)
            widths.append(ContentWidths::column(rows, column, &device));
        return widths;
    });
}
