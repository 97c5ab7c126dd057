#include "transfers/DownloadStaging.h"

#include "platform/MainThread.h"
#include "remote/LocalPaths.h"
#include "remote/ReadingPool.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QUuid>
#include <QtConcurrent>

namespace DownloadStaging {

QString name()
{
    return QString(Prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
}

QSet<QString> &folders()
{
    QM_ASSERT_MAIN_THREAD();
    static QSet<QString> staging;
    return staging;
}

void removeAll()
{
    QM_ASSERT_MAIN_THREAD();
    for (const QString &folder : std::as_const(folders()))
        LocalPaths::removeAll(folder);
    folders().clear();
}

void unstage(const QString &folder)
{
    LocalPaths::removeAll(folder);
    folders().remove(folder);
}

QCoro::Task<void> unstaged(QString folder)
{
    // The future in a variable of its own: g++ 12 may destroy a temporary of an awaited
    // expression (the lambda here) twice.
    QFuture<void> removing =
        QtConcurrent::run(&readingPool(), [folder] { LocalPaths::removeAll(folder); });
    co_await removing;
    folders().remove(folder);
}

} // namespace DownloadStaging
