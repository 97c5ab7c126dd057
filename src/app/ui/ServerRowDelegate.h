#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

// Draws the rows of the server list from the list model's roles. A server row: the server's
// symbol in its colour, the title in bold with the reachability dot beside it, the address
// line beneath in a smaller, fainter font, and a "Connect" button at the right end. A group
// row: a chevron and the group's name, or nothing at all for the unnamed group. Texts are
// drawn as one line of plain text each. Clicks on the button and on a group row are handled
// here; the view's double-click does the rest.
class ServerRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Where the parts of a server row go in the row's rectangle.
    struct Layout {
        QRect symbol;
        QRect title;
        QRect dot; // empty when the row shows no dot
        QRect address;
        QRect button;
    };

    explicit ServerRowDelegate(QObject *parent = nullptr);

    Layout layout(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    static constexpr int DotSize = 7;

Q_SIGNALS:
    // The row's "Connect" button was clicked.
    void connectClicked(const QModelIndex &index);

private:
    void paintServer(QPainter *painter, const QStyleOptionViewItem &option,
                     const QModelIndex &index) const;
    void paintGroup(QPainter *painter, const QStyleOptionViewItem &option,
                    const QModelIndex &index) const;
    QSize buttonSize(const QStyleOptionViewItem &option) const;

    // The button being pressed, drawn sunken until the release.
    QPersistentModelIndex m_pressed;
};
