/*
 * Sorts one transfer list into pending, failed and done tabs, and turns the drawer's actions into
 * calls on the queue and writes to the settings. Each tab reads a class list over the same source
 * list, whose count changes drive the signals for counts and summary. Stopping or resuming goes to
 * the queue first, and the selected tab then follows the class the entry has afterwards. Whether
 * the drawer is open and how high its list is live in the settings; only during a drag does a
 * temporary height take precedence.
 */
#include "transfers/TransfersDrawerState.h"

#include "files/FileListModel.h"
#include "files/FileSource.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "transfers/TransferClassList.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"
#include "transfers/TransferSettings.h"

#include <QCoreApplication>
#include <QLocale>
#include <QModelIndex>
#include <cmath>

// For the tab to follow an entry, list must be the one that queue changes: stop() and resume()
// hand an id to the queue and then look it up in list.
TransfersDrawerState::TransfersDrawerState(const TransferList &list, TransferQueue &queue,
                                           Defaults &settings, QObject *parent)
    : QObject(parent), m_list(list), m_queue(queue), m_settings(settings),
      m_pending(new TransferClassList(list, Transfer::Class::Pending, this)),
      m_failed(new TransferClassList(list, Transfer::Class::Failed, this)),
      m_done(new TransferClassList(list, Transfer::Class::Done, this))
{
    QM_ASSERT_MAIN_THREAD();
    // The list may already hold failed entries; later changes arrive through the connection below.
    countRetries();
    // First, so that the buttons read the new count.
    connect(m_failed, &TransferClassList::countChanged, this, &TransfersDrawerState::countRetries);
    for (TransferClassList *kind : {m_pending, m_failed, m_done})
        connect(kind, &TransferClassList::countChanged, this, &TransfersDrawerState::countsChanged);
    for (TransferClassList *kind : {m_pending, m_failed})
        connect(kind, &TransferClassList::countChanged, this,
                &TransfersDrawerState::summaryChanged);
    // A transfer the user starts shows in the queue, where it goes on.
    connect(&list, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) {
                // One pending row among those inserted is enough to switch; rows that arrive as
                // failed or done leave the tab alone.
                for (int row = first; row <= last; ++row) {
                    if (m_list.at(row).kind() == Transfer::Class::Pending) {
                        setTab(Transfer::Class::Pending);
                        return;
                    }
                }
            });
    settings.onChange(Settings::TransfersOpen, this,
                      [this](bool open) { Q_EMIT openChanged(open); });
    settings.onChange(Settings::TransfersHeight, this, [this] {
        // While a drag lasts, listHeight() answers the dragged height whatever is stored, and
        // endDrag() sends the signal itself.
        if (!m_dragged)
            Q_EMIT listHeightChanged(listHeight());
    });
}

TransfersDrawerState::TransfersDrawerState(TransferQueue &queue, Defaults &settings,
                                           QObject *parent)
    : TransfersDrawerState(queue.transfers(), queue, settings, parent)
{
}

TransfersDrawerState::~TransfersDrawerState() = default;

TransferClassList &TransfersDrawerState::entries(Transfer::Class kind) const
{
    switch (kind) {
    case Transfer::Class::Failed:
        return *m_failed;
    case Transfer::Class::Done:
        return *m_done;
    case Transfer::Class::Pending:
        break;
    }
    return *m_pending;
}

int TransfersDrawerState::badge() const
{
    return m_pending->count();
}

QString TransfersDrawerState::badgeText(int count)
{
    // Written the way the default locale writes numbers: 1200 becomes 1,200 in US English, and 0
    // gives an empty text.
    return count < 1 ? QString() : QLocale().toString(count);
}

void TransfersDrawerState::setTab(Transfer::Class tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged(tab);
}

QString TransfersDrawerState::tabText(Transfer::Class tab) const
{
    const int count = entries(tab).count();
    switch (tab) {
    case Transfer::Class::Failed:
        return tr("Failed %1").arg(count);
    case Transfer::Class::Done:
        return tr("Done %1").arg(count);
    case Transfer::Class::Pending:
        break;
    }
    return tr("Queue %1").arg(count);
}

QString TransfersDrawerState::emptyText(Transfer::Class tab) const
{
    switch (tab) {
    case Transfer::Class::Failed:
        return tr("Nothing failed.");
    case Transfer::Class::Done:
        return tr("Nothing done yet.");
    case Transfer::Class::Pending:
        break;
    }
    return tr("Nothing waiting or going.");
}

QList<TransfersDrawerState::Bulk> TransfersDrawerState::bulks(Transfer::Class tab)
{
    // canBulk() refuses whatever is not listed here, so this also decides which actions bulk()
    // carries out for a tab.
    switch (tab) {
    case Transfer::Class::Failed:
        return {Bulk::RetryAll, Bulk::Clear};
    case Transfer::Class::Done:
        return {Bulk::Clear};
    case Transfer::Class::Pending:
        break;
    }
    return {Bulk::StopAll};
}

QString TransfersDrawerState::bulkText(Bulk bulk)
{
    switch (bulk) {
    case Bulk::StopAll:
        return tr("Stop All");
    case Bulk::RetryAll:
        return tr("Retry All");
    case Bulk::Clear:
        break;
    }
    return tr("Clear");
}

void TransfersDrawerState::countRetries()
{
    int retries = 0;
    // The class list's rows count failed entries only, so each is mapped to its row in the full
    // list before the entry is read.
    for (int row = 0; row < m_failed->count(); ++row)
        retries += m_list.at(m_failed->sourceRow(row)).canResume() ? 1 : 0;
    m_retries = retries;
}

bool TransfersDrawerState::canBulk(Transfer::Class tab, Bulk bulk) const
{
    if (!bulks(tab).contains(bulk))
        return false;
    // With three failed entries of which none can be resumed, Clear is possible but Retry All is
    // not.
    if (bulk == Bulk::RetryAll)
        return m_retries > 0;
    return entries(tab).count() > 0;
}

void TransfersDrawerState::bulk(Transfer::Class tab, Bulk bulk)
{
    QM_ASSERT_MAIN_THREAD();
    // Checked again here, so that a request arriving after the last matching entry has gone does
    // nothing and leaves the tab as it is.
    if (!canBulk(tab, bulk))
        return;
    switch (bulk) {
    case Bulk::StopAll: {
        // The stopped ones wait under Failed to be resumed; the others leave the list.
        const int failed = m_failed->count();
        // With 2 entries under Failed before the call and 5 after it, the tab switches; with the
        // count unchanged it stays. The comparison only sees entries that changed class before
        // stopAll() returned.
        m_queue.stopAll();
        if (m_failed->count() > failed)
            setTab(Transfer::Class::Failed);
        return;
    }
    case Bulk::RetryAll:
        // No counts are compared here: canBulk() has already found at least one entry to resume.
        m_queue.resumeAll();
        setTab(Transfer::Class::Pending);
        return;
    case Bulk::Clear:
        // Pending does not offer Clear, so the other branch can only mean Failed.
        if (tab == Transfer::Class::Done)
            m_queue.clearDone();
        else
            m_queue.clearFailed();
        return;
    }
}

void TransfersDrawerState::stop(const QUuid &id)
{
    QM_ASSERT_MAIN_THREAD();
    // The queue keeps a running resumable entry as stopped but dismisses others, so the tab is
    // looked up after the call instead of being assumed.
    m_queue.stop(id);
    showTabOf(id);
}

void TransfersDrawerState::resume(const QUuid &id)
{
    QM_ASSERT_MAIN_THREAD();
    m_queue.resume(id);
    showTabOf(id);
}

void TransfersDrawerState::showTabOf(const QUuid &id)
{
    // An entry that left the list shows nowhere.
    if (const Transfer *entry = m_list.find(id))
        setTab(entry->kind());
}

bool TransfersDrawerState::isOpen() const
{
    return m_settings.get(Settings::TransfersOpen);
}

void TransfersDrawerState::setOpen(bool open)
{
    // openChanged() is not sent from here but by the settings observer made in the constructor, so
    // a change written elsewhere is announced the same way.
    if (open != isOpen())
        m_settings.set(Settings::TransfersOpen, open);
}

double TransfersDrawerState::storedHeight(const Defaults &settings)
{
    bool isNumber = false;
    const double stored = settings.object(Settings::TransfersHeight).toDouble(&isNumber);
    // Texts such as "nan" and "inf" convert as numbers too, and a NaN would come through std::max
    // unchanged, so the value must also be finite.
    if (!isNumber || !std::isfinite(stored))
        return DefaultHeight;
    return std::max(stored, LeastHeight);
}

double TransfersDrawerState::listHeight() const
{
    return m_dragged.value_or(storedHeight(m_settings));
}

void TransfersDrawerState::drag(double translation, double columnHeight)
{
    // The translation counts from the start of the drag, not from the last call, because the
    // stored height stays put until endDrag(). From a stored 170, a translation of -50 asks for
    // 220, and one of 50 asks for 120, or LeastHeight if that is more.
    const double wanted = std::max(storedHeight(m_settings) - translation, LeastHeight);
    // In a column too short for both, the list still gets LeastHeight and the rest of the column
    // gives way.
    const double room = std::max(columnHeight - ColumnKept, LeastHeight);
    const double height = std::min(wanted, room);
    // An empty m_dragged equals no height, so the first call of a drag always records one, even
    // when nothing has moved.
    if (m_dragged == height)
        return;
    m_dragged = height;
    Q_EMIT listHeightChanged(height);
}

void TransfersDrawerState::endDrag()
{
    if (!m_dragged)
        return;
    const double height = *m_dragged;
    // Dropped before the setting is written, so that the height observer is no longer held back
    // and listHeight() reads the stored value again.
    m_dragged.reset();
    m_settings.set(Settings::TransfersHeight, height);
    Q_EMIT listHeightChanged(listHeight());
}

QList<QModelIndex> TransfersDrawerState::summary() const
{
    constexpr int Lines = 3;
    QList<QModelIndex> lines;
    // Pending entries come first, newest to oldest, and failed ones fill what is left: 2 pending
    // and 4 failed give both pending and the newest failed. The indexes belong to the full list
    // and are not persistent, so they must not be kept across changes to it.
    for (const TransferClassList *kind : {m_pending, m_failed}) {
        for (int row = kind->count() - 1; row >= 0 && lines.size() < Lines; --row)
            lines.append(m_list.index(kind->sourceRow(row)));
    }
    return lines;
}

QString TransfersDrawerState::status(const QModelIndex &entry)
{
    // The first state that matches wins, so an entry with an error reads as failed whatever its
    // other roles say.
    if (entry.data(TransferList::ErrorRole).isValid())
        return tr("Failed");
    if (entry.data(TransferList::DoneRole).toBool()) {
        const bool upload = entry.data(TransferList::UploadRole).toBool();
        const QVariant finished = entry.data(TransferList::FinishedAtRole);
        const QString time = finished.isValid()
                                 ? QLocale().toString(finished.toDateTime().toLocalTime().time(),
                                                      QLocale::ShortFormat)
                                 : QString();
        return (upload ? tr("Uploaded %1") : tr("Downloaded %1")).arg(time);
    }
    if (entry.data(TransferList::StoppedRole).toBool())
        return tr("Stopped");
    if (!entry.data(TransferList::StartedRole).toBool())
        return tr("Waiting…");
    const double fraction = entry.data(TransferList::FractionRole).toDouble();
    const QLocale locale;
    // Rounded to the nearest whole percent: 0.456 shows as 46, and 0.996 already as 100 while the
    // entry still runs. Speed and time left follow only when the list has values for them.
    QStringList parts{locale.toString(std::lround(fraction * 100)) + locale.percent()};
    const QVariant speed = entry.data(TransferList::BytesPerSecondRole);
    if (speed.isValid())
        parts << tr("%1/s").arg(FileListModel::sizeText(qint64(speed.toDouble())));
    const QVariant left = entry.data(TransferList::TimeLeftRole);
    if (left.isValid())
        parts << tr("%1 left").arg(left.toString());
    return parts.join(QStringLiteral(" · "));
}

QString TransfersDrawerState::tooltip(const QModelIndex &entry)
{
    const QString name = entry.data(TransferList::NameRole).toString();
    const QString detail = entry.data(TransferList::DetailRole).toString();
    const QString shown = detail.isEmpty() ? name : name + QStringLiteral(" → ") + detail;
    // The row may have room for part of the message only.
    const QVariant error = entry.data(TransferList::ErrorRole);
    return error.isValid() ? shown + QLatin1Char('\n') + error.toString() : shown;
}
