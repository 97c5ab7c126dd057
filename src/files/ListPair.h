#pragma once

#include "platform/AwaitGuard.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// How a window's two file lists are coupled: the base folder each list keeps for browsing
// together, which lists have sent their folder to the other, and how many sends there were.
// A list is known by its object's identity. Main thread only.
class ListPair : public QObject {
    Q_OBJECT
public:
    using List = const void *;
    // The other list's folder now.
    using At = std::function<QString()>;
    // Opens a folder in the other list: false when it cannot be opened, nothing when a newer
    // open of that list took over.
    using Open = std::function<QCoro::Task<std::optional<bool>>(QString)>;
    // Says that the folder (absolute, in the other list) is not there.
    using Missing = std::function<void(const QString &)>;

    explicit ListPair(QObject *parent = nullptr);
    ~ListPair() override;

    const QHash<List, QString> &bases() const { return m_bases; }
    void setBases(const QHash<List, QString> &bases);
    const QSet<List> &sent() const { return m_sent; }
    void setSent(const QSet<List> &sent);
    int sends() const { return m_sends; }
    void setSends(int sends) { m_sends = sends; }

    // Both lists have a base: they browse together.
    bool together(List one, List other) const;

    // `list` now shows `folder`: opens the corresponding folder in `other`, unless the lists
    // are not coupled, this change was the pair's own doing (it is not passed back), or
    // `other` shows that folder already. When the folder cannot be opened, browsing together
    // ends and `missing` hears of it; only the latest change passed on may end it. Returns
    // the started task, which needs no awaiting, or nothing when there is nothing to do.
    std::optional<QCoro::Task<void>> moved(List list, const QString &folder, List other, At at,
                                           Open open, Missing missing);

    // Forgets every base folder and every send; the count stays. When the second server's
    // list gives way to the local list again.
    void reset();

Q_SIGNALS:
    void basesChanged();
    void sentChanged();

private:
    QCoro::Task<void> follow(List other, QString target, QString before, int send, At at, Open open,
                             Missing missing);
    void insertSent(List list);
    void removeSent(List list);

    QHash<List, QString> m_bases;
    QSet<List> m_sent;
    int m_sends = 0;
    // Last: a follow that outlives the pair ends at its await.
    AwaitGuard m_guard;
};
