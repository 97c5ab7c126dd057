/*
 * Connects the browser to the service that edits server files in other applications. showReports
 * routes the service's signals to the browser's problem line, status and listing, and edit starts
 * an edit with the loading state on until its task ends.
 */
#include "files/FileBrowser.h"
#include "files/FileEdits.h"
#include "platform/MainThread.h"

#include <QCoroTask>

// Editing server files in other applications: the editor library does the work.

void FileBrowser::showReports(FileEdits &edits)
{
    QM_ASSERT_MAIN_THREAD();
    m_edits = &edits;
    connect(
        &edits, &FileEdits::problem, this, [this](const QString &message) { setProblem(message); },
        Qt::DirectConnection);
    // Goes through fail, not setProblem, so that a lost connection shows as the failed status.
    connect(
        &edits, &FileEdits::failed, this, [this](const QString &message) { fail(message); },
        Qt::DirectConnection);
    connect(&edits, &FileEdits::sent, this, &FileBrowser::refresh);
}

void FileBrowser::edit(const RemoteFile &file, const std::optional<QString> &app)
{
    QM_ASSERT_MAIN_THREAD();
    if (FileEdits *service = m_services.edits(*this))
        whileLoading(service->edit(file, remotePath(file), app));
    else
        setProblem(tr("Quillmere can't edit files here."));
}

QCoro::Task<void> FileBrowser::whileLoading(QCoro::Task<void> task)
{
    setLoading(true);
    try {
        co_await m_guard(std::move(task));
    } catch (const AwaitGuard::Gone &) {
        // The browser is gone here, so its loading state must not be touched.
        co_return;
    }
    setLoading(false);
}
