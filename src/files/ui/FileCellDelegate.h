#pragma once

#include "files/ListCompare.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QPalette>
#include <QPixmap>
#include <QRect>
#include <QStaticText>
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
    // A symbol drawn in a colour at a size and scale.
    struct IconKey {
        QString symbol;
        QRgb tint = 0;
        int width = 0;
        int height = 0;
        qreal scale = 1;

        bool operator==(const IconKey &) const = default;
        friend size_t qHash(const IconKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.symbol, key.tint, key.width, key.height, key.scale);
        }
    };
    // A text of the other columns laid out once in its font: its width and its glyphs. The
    // same sizes, dates, owners and modes come again row after row, and laying a text out
    // takes longer than drawing it.
    struct LaidOut {
        qreal width = 0;
        QStaticText text;
    };
    // A font with its measures, made once for the font the cells are drawn in: making them for
    // every cell drawn looks the font up again each time. And the other columns' texts laid
    // out in it.
    struct Measured {
        QFont font;
        QFontMetricsF metrics{QFont()};
        QFontMetrics whole{QFont()};
        bool made = false;
        QHash<QString, LaidOut> texts;

        // The text laid out in the font.
        const LaidOut &laidOut(const QString &text);
    };

    std::optional<ListCompare::Mark> mark(const QModelIndex &index) const;
    void paintName(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const;
    // A cell of another column: the style draws its background, selection and focus, and the
    // text is drawn here on one line, cut by the view's elide mode where it does not fit: the
    // style would lay the text out twice for every cell.
    void paintOther(QPainter *painter, const QStyleOptionViewItem &option,
                    const QModelIndex &index) const;
    // The text of such a cell in its room, as the style draws an item's text.
    void paintText(QPainter *painter, const QStyleOptionViewItem &item, const QString &text,
                   const QRect &room) const;
    // Draws the symbol in that colour centred in rect. What it draws is made once for each
    // colour, size and scale: every row drawn asks for one, and drawing the icon itself reads
    // the symbol's picture again and tints it each time.
    void paintSymbol(QPainter *painter, const QRect &rect, const QString &symbol,
                     const QColor &tint) const;
    Measured &measured(const QFont &font) const;
    // The palette of the other columns' cells for the view's palette.
    const QPalette &secondaryPalette(const QPalette &palette) const;

    const FileTable *m_table;
    mutable QHash<IconKey, QPixmap> m_symbols;
    mutable Measured m_measured;
    // The permission characters' font and measures for the base font m_permissionsBase.
    mutable Measured m_permissions;
    mutable QFont m_permissionsBase;
    // The other columns' palette for the palette of key m_paletteKey.
    mutable QPalette m_secondaryPalette;
    mutable qint64 m_paletteKey = -1;
};
