#pragma once

#include <QStyledItemDelegate>

// Draws the rows of a settings sidebar: a pane as its badge and its title, a group's header as
// a small secondary title. Titles are drawn as plain text.
class SidebarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
