#pragma once

#include "files/ListCompare.h"

#include <QHash>
#include <QIcon>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>
#include <optional>

class FileTable;

// Draws the cells of a file table. The name cell: the row's icon by its kind (with the link
// badge on a link to a folder), the name on one line cut in the middle when it does not fit,
// and the row's compare mark right after the name; the name is its tooltip, the mark's text
// the mark's. The other cells in the secondary colour, the permission characters in a smaller
// monospaced font. The view itself draws the indent and the chevrons.
class FileCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Where the parts of a name cell go in the cell's rectangle.
    struct NameLayout {
        QRect icon;
        // The name as drawn: one line, cut in the middle when the cell is too narrow.
        QString text;
        QRect textRect;
        // Empty when the row has no mark.
        QRect mark;
    };

    // Room before the icon, between the icon and the name, and after the name (or the mark).
    static constexpr int Lead = 2;
    static constexpr int IconSize = 16;
    static constexpr int IconGap = 4;
    static constexpr int Trail = 2;

    // The table gives the compare marks of its rows.
    explicit FileCellDelegate(FileTable *table);

    NameLayout nameLayout(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The colour of everything but names and folder icons.
    static QColor secondary(const QPalette &palette, QPalette::ColorGroup group = QPalette::Active);
    // The permission characters' font beside the table's font.
    static QFont permissionsFont(const QFont &base);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    std::optional<ListCompare::Mark> mark(const QModelIndex &index) const;
    void paintName(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const;
    // The symbol in that colour, made once: every row drawn asks for one, and making it reads
    // the symbol's picture again.
    const QIcon &icon(const QString &symbol, const QColor &tint) const;

    const FileTable *m_table;
    mutable QHash<QString, QIcon> m_icons;
};
