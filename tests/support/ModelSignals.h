#pragma once

#include <QAbstractItemModel>
#include <QObject>

// Counts what a model tells its views: resets, layout changes, and the rows inserted,
// removed and changed (each row of a range counted).
struct ModelSignals {
    int resets = 0;
    int layouts = 0;
    int inserted = 0;
    int removed = 0;
    int changed = 0;

    explicit ModelSignals(const QAbstractItemModel &model)
    {
        QObject::connect(&model, &QAbstractItemModel::modelReset, &m_context, [this] { ++resets; });
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, &m_context,
                         [this] { ++layouts; });
        QObject::connect(
            &model, &QAbstractItemModel::rowsInserted, &m_context,
            [this](const QModelIndex &, int first, int last) { inserted += last - first + 1; });
        QObject::connect(
            &model, &QAbstractItemModel::rowsRemoved, &m_context,
            [this](const QModelIndex &, int first, int last) { removed += last - first + 1; });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &m_context,
                         [this](const QModelIndex &from, const QModelIndex &to) {
                             changed += to.row() - from.row() + 1;
                         });
    }
    ModelSignals(const ModelSignals &) = delete;
    ModelSignals &operator=(const ModelSignals &) = delete;

private:
    // Ends the counting with the counter.
    QObject m_context;
};
