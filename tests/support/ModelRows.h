#pragma once

#include <QAbstractItemModel>
#include <QStringList>

// Reading a file list model's rows back in tests of the model.

// The names of the rows under parent, in order.
template <typename Model> QStringList rowNames(const Model &model, const QModelIndex &parent = {})
{
    QStringList list;
    for (int row = 0; row < model.rowCount(parent); ++row)
        list.append(model.index(row, 0, parent).data().toString());
    return list;
}

// The text of the row with this identifier in column.
template <typename Model> QString rowCell(const Model &model, const QString &id, int column)
{
    const QModelIndex first = model.indexOf(id);
    return model.index(first.row(), column, first.parent()).data().toString();
}
