#pragma once

#include <QObject>
#include <QString>

// The local side of a window's file panel. For now it holds only the folder it shows; the
// panel lists that folder itself. Main thread only.
class LocalBrowser : public QObject {
    Q_OBJECT
public:
    explicit LocalBrowser(const QString &folder, QObject *parent = nullptr);

    QString folder() const { return m_folder; }
    void setFolder(const QString &folder);

Q_SIGNALS:
    void folderChanged();

private:
    QString m_folder;
};
