#pragma once

#include "transfers/Transfer.h"
#include "transfers/TransfersDrawerState.h"

#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QWidget>
#include <optional>

class Defaults;
class QAbstractButton;
class QLabel;
class QListView;
class QPushButton;
class QToolButton;
class TransferList;
class TransferQueue;
class TransferRow;

// The transfers drawer at the bottom of a server column. Open: a resize handle on its top
// divider, the tabs of the three lists with their counts and the shown tab's buttons, and the
// shown list newest first, or its empty text. Closed: up to three waiting, going or failed
// transfers, or nothing. Only the rows in view have row widgets, so a long list costs what
// shows. Open state and height are the settings every panel shares. Main thread only.
class TransfersDrawer : public QWidget {
    Q_OBJECT
public:
    TransfersDrawer(TransferQueue &queue, Defaults &settings, QWidget *parent = nullptr);
    // Shows list, acting through queue.
    TransfersDrawer(const TransferList &list, TransferQueue &queue, Defaults &settings,
                    QWidget *parent = nullptr);
    ~TransfersDrawer() override;

    // A file panel's transfers views: the drawer of its browser's queue for the server column
    // column, with the button that opens it.
    struct Views {
        QWidget *drawer = nullptr;
        QAbstractButton *button = nullptr;
    };
    static Views views(TransferQueue &queue, Defaults &settings, QWidget *column);

    TransfersDrawerState &state() const { return *m_state; }
    // The widget whose height bounds a drag of the handle; the parent unless set.
    void setColumn(QWidget *column);

    QWidget *handle() const { return m_handle; }
    QToolButton *tabButton(Transfer::Class tab) const;
    // The button of a bulk action; hidden unless the shown tab has it.
    QPushButton *bulkButton(TransfersDrawerState::Bulk bulk) const;
    QListView *listView() const { return m_list; }
    QLabel *emptyLabel() const { return m_empty; }
    QWidget *summaryView() const { return m_summary; }
    // The row widgets of the shown list that exist now, and those of the closed summary.
    QList<TransferRow *> rows() const;
    QList<TransferRow *> summaryRows() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showOpen();
    void showTab();
    void showCounts();
    void showSummary();
    void fitHeight();
    // Gives the rows in view their widgets and takes them from the others, once the view
    // has settled.
    void placeRowsSoon();
    void placeRows();
    void refreshRows(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    // The height of a row of the shown list (an index of its class list).
    int rowHeight(const QModelIndex &shown) const;
    void refreshSummary(const QModelIndex &topLeft, const QModelIndex &bottomRight);

    TransfersDrawerState *m_state;
    QWidget *m_column = nullptr;
    QWidget *m_open;
    QWidget *m_handle;
    QList<QToolButton *> m_tabs;
    QList<QPushButton *> m_bulks;
    QListView *m_list = nullptr;
    QLabel *m_empty;
    QWidget *m_summary;
    QList<TransferRow *> m_summaryRows;
    // A row never shown, which measures the height a failed row's message needs.
    TransferRow *m_measure;
    // The heights measured, by entry, with what they were measured for.
    struct Measured {
        QString error;
        bool resumable = false;
        int width = 0;
        int height = 0;
    };
    mutable QHash<QUuid, Measured> m_heights;
    QList<QPersistentModelIndex> m_placed;
    bool m_placing = false;
    // Where a drag of the handle began, in global coordinates, once it moved a pixel.
    std::optional<double> m_pressedAt;
    bool m_dragging = false;
};
