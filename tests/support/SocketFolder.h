#pragma once

#include <QString>
#include <QTemporaryDir>

// Control socket paths for the ssh masters of a test, all in one short temporary folder: a
// socket's path has little room.
class SocketFolder {
public:
    bool isValid() const { return m_dir.isValid(); }

    // A socket path not used before.
    QString next() { return m_dir.filePath(QStringLiteral("s%1").arg(++m_count)); }

private:
    QTemporaryDir m_dir{QStringLiteral("/tmp/qm-fb-XXXXXX")};
    int m_count = 0;
};
