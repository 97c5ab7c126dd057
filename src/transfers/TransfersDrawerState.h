#pragma once

#include "transfers/Transfer.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

class Defaults;
class QModelIndex;
class TransferClassList;
class TransferList;
class TransferQueue;

// What the transfers drawer of a file panel shows and does, without widgets: the transfer
// list split into its three classes (waiting or going, failed or stopped, done; each newest
// first, over the list itself), the badge count, the shown tab, whether the drawer is open and
// how high its list is (both shared by every panel through the settings), the resize drag, and
// the bulk buttons of each tab, which act through the queue's controls. Main thread only.
class TransfersDrawerState : public QObject {
    Q_OBJECT
public:
    // The list's least height, and its height when the setting holds no number.
    static constexpr double LeastHeight = 80;
    static constexpr double DefaultHeight = 170;
    // The drag leaves this much of the server column above the list.
    static constexpr double ColumnKept = 200;

    // The buttons of a tab.
    enum class Bulk { StopAll, RetryAll, Clear };

    // Shows list (the queue's own, or one that a measurement fills) and acts through queue.
    TransfersDrawerState(const TransferList &list, TransferQueue &queue, Defaults &settings,
                         QObject *parent = nullptr);
    explicit TransfersDrawerState(TransferQueue &queue, Defaults &settings,
                                  QObject *parent = nullptr);
    ~TransfersDrawerState() override;

    const TransferList &list() const { return m_list; }
    TransferQueue &queue() const { return m_queue; }
    TransferClassList &entries(Transfer::Class kind) const;

    // Waiting and going entries; the badge shows it from 1 up.
    int badge() const;
    static QString badgeText(int count);

    Transfer::Class tab() const { return m_tab; }
    void setTab(Transfer::Class tab);
    // "Queue 3", "Failed 0", "Done 12".
    QString tabText(Transfer::Class tab) const;
    QString emptyText(Transfer::Class tab) const;

    // The buttons of a tab, in order, their texts and whether they can act now.
    static QList<Bulk> bulks(Transfer::Class tab);
    static QString bulkText(Bulk bulk);
    bool canBulk(Transfer::Class tab, Bulk bulk) const;
    // Retry All shows the queue, where the retried entries go on; Stop All shows Failed,
    // where the stopped ones wait.
    void bulk(Transfer::Class tab, Bulk bulk);
    // Stops a going entry, or dismisses one that can't be resumed; a stopped entry waits
    // under Failed, which shows then. (A new entry shows the queue: wherever the user starts,
    // stops or resumes a transfer, the drawer shows where it went.)
    void stop(const QUuid &id);
    // Resumes a stopped or failed entry and shows the queue, where it goes on: the tab it
    // left may now be empty.
    void resume(const QUuid &id);

    bool isOpen() const;
    void setOpen(bool open);
    void toggle() { setOpen(!isOpen()); }

    // The stored list height under the rules above.
    static double storedHeight(const Defaults &settings);
    // The height the list has now: the dragged one while a drag is under way.
    double listHeight() const;
    std::optional<double> dragged() const { return m_dragged; }
    // The handle moved translation pixels down since the drag began, in a server column of
    // columnHeight pixels: upwards makes the list taller, within the least height and what
    // the column leaves.
    void drag(double translation, double columnHeight);
    // The drag ended: a dragged height is stored.
    void endDrag();

    // The closed drawer's lines: at most three, the waiting or going ones first, then the
    // failed ones, each oldest first. Indexes of the list itself.
    QList<QModelIndex> summary() const;

    // The status text of an entry of the list (an index of the list or of a class).
    static QString status(const QModelIndex &entry);
    // The entry's tooltip: its name, with " → " and its destination when it has one, and
    // below, the whole message of a failed entry.
    static QString tooltip(const QModelIndex &entry);

Q_SIGNALS:
    // The class counts changed (the badge, the tab texts, the buttons, the summary).
    void countsChanged();
    void tabChanged(Transfer::Class tab);
    void openChanged(bool open);
    void listHeightChanged(double height);
    // The summary's lines may be others.
    void summaryChanged();

private:
    void countRetries();
    // Shows the tab of the entry, where the user's act on it just put it.
    void showTabOf(const QUuid &id);

    const TransferList &m_list;
    TransferQueue &m_queue;
    Defaults &m_settings;
    TransferClassList *m_pending;
    TransferClassList *m_failed;
    TransferClassList *m_done;
    Transfer::Class m_tab = Transfer::Class::Pending;
    std::optional<double> m_dragged;
    // Failed entries that can be resumed.
    int m_retries = 0;
};
