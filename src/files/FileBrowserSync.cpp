#include "files/FileBrowser.h"
#include "files/FileSync.h"
#include "platform/MainThread.h"

#include <QCoroTask>

void FileBrowser::showReports(FileSync &sync)
{
    QM_ASSERT_MAIN_THREAD();
    // Direct: the run goes on right after it reported, and a later message must replace an
    // earlier one in the order said.
    connect(
        &sync, &FileSync::runStarted, this, [this] { setProblem(std::nullopt); },
        Qt::DirectConnection);
    connect(
        &sync, &FileSync::problem, this, [this](const QString &message) { setProblem(message); },
        Qt::DirectConnection);
    connect(
        &sync, &FileSync::failed, this, [this](const QString &message) { fail(message); },
        Qt::DirectConnection);
    connect(
        &sync, &FileSync::runEnded, this, [this] { relistKeepingProblem(); }, Qt::DirectConnection);
}

QCoro::Task<void> FileBrowser::relistKeepingProblem()
{
    // The listing sets the problem line of its own.
    auto said = std::make_shared<std::optional<QString>>(m_problem);
    const QMetaObject::Connection saying =
        connect(this, &FileBrowser::problemChanged, this, [this, said] {
            if (m_problem)
                *said = m_problem;
        });
    try {
        co_await m_guard(open(m_path, false, true));
    } catch (const AwaitGuard::Gone &) {
        co_return;
    }
    disconnect(saying);
    if (*said && !m_problem)
        setProblem(*said);
}
