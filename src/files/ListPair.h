#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

// How a window's two file lists are coupled: the base folder each list keeps for browsing
// together, which lists have sent their folder to the other, and how many sends there were.
// A list is known by its object's identity. Main thread only.
class ListPair : public QObject {
    Q_OBJECT
public:
    using List = const void *;

    explicit ListPair(QObject *parent = nullptr);

    const QHash<List, QString> &bases() const { return m_bases; }
    void setBases(const QHash<List, QString> &bases);
    const QSet<List> &sent() const { return m_sent; }
    void setSent(const QSet<List> &sent);
    int sends() const { return m_sends; }
    void setSends(int sends) { m_sends = sends; }

    // Forgets every base folder and every send; the count stays. When the second server's
    // list gives way to the local list again.
    void reset();

Q_SIGNALS:
    void basesChanged();
    void sentChanged();

private:
    QHash<List, QString> m_bases;
    QSet<List> m_sent;
    int m_sends = 0;
};
