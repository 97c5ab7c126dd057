#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class TransferList;

// The server paths of the uploads that arrived, told all at once when no upload of the list
// is pending any more, for the browser to list their folder again and highlight them. Main
// thread only.
class UploadArrivals : public QObject {
    Q_OBJECT
public:
    UploadArrivals(const TransferList &list, QObject *parent);

    // A finished upload's server path; after the last one, arrived() tells them all.
    void uploaded(const QString &path);

Q_SIGNALS:
    // No upload is pending any more: the absolute server paths of those that arrived since
    // the last time.
    void arrived(const QStringList &paths);

private:
    const TransferList &m_list;
    QStringList m_arrivals;
};
