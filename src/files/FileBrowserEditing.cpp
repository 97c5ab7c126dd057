/*
 * Passes reading and writing of server files on to the editing service that m_services gives for
 * this browser. Without such a service editing returns null, while the coroutines end in a failure
 * that their awaiting caller receives.
 */
#include "files/FileBrowser.h"
#include "files/FileEditing.h"
#include "platform/MainThread.h"

#include <QCoroTask>

namespace {

FileEditing &handedEditing(FileBrowser &browser)
{
    FileEditing *editing = browser.editing();
    if (!editing)
        throw RemoteFailure(FileBrowser::tr("Quillmere can't edit files here."));
    return *editing;
}

} // namespace

FileEditing *FileBrowser::editing()
{
    QM_ASSERT_MAIN_THREAD();
    return m_services.editing(*this);
}

// The path is held by value, so it outlives the caller's string while the task is suspended;
// cancellation is passed on as a plain pointer and not copied here.
QCoro::Task<QByteArray> FileBrowser::contents(QString path, qint64 limit,
                                              const Cancellation *cancellation)
{
    QM_ASSERT_MAIN_THREAD();
    co_return co_await handedEditing(*this).contents(std::move(path), limit, cancellation);
}

QCoro::Task<QString> FileBrowser::readText(QString path, qint64 limit)
{
    QM_ASSERT_MAIN_THREAD();
    co_return co_await handedEditing(*this).readText(std::move(path), limit);
}

QCoro::Task<void> FileBrowser::put(QString local, QString path, RemoteFile like)
{
    QM_ASSERT_MAIN_THREAD();
    co_await handedEditing(*this).put(std::move(local), std::move(path), std::move(like));
}

QCoro::Task<void> FileBrowser::writeText(QString text, QString path, RemoteFile like)
{
    QM_ASSERT_MAIN_THREAD();
    co_await handedEditing(*this).writeText(std::move(text), std::move(path), std::move(like));
}
