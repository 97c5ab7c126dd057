#include "files/FileBrowser.h"
#include "files/FileEdits.h"
#include "platform/MainThread.h"

#include <QCoroTask>

// Editing server files in other applications: the editor library does the work.

FileEdits *FileBrowser::edits()
{
    QM_ASSERT_MAIN_THREAD();
    if (!m_edits)
        m_edits = m_services.edits(*this);
    return m_edits;
}

void FileBrowser::showReports(FileEdits &edits)
{
    QM_ASSERT_MAIN_THREAD();
    connect(
        &edits, &FileEdits::problem, this, [this](const QString &message) { setProblem(message); },
        Qt::DirectConnection);
    connect(
        &edits, &FileEdits::failed, this, [this](const QString &message) { fail(message); },
        Qt::DirectConnection);
    connect(&edits, &FileEdits::sent, this, &FileBrowser::refresh);
}

void FileBrowser::edit(const RemoteFile &file, const std::optional<QString> &app)
{
    QM_ASSERT_MAIN_THREAD();
    if (FileEdits *service = edits())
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
        co_return;
    }
    setLoading(false);
}

QCoro::Task<bool> FileBrowser::saveEdit(ExternalEdit &watcher)
{
    QM_ASSERT_MAIN_THREAD();
    FileEdits *service = edits();
    if (!service)
        co_return false;
    co_return co_await m_guard(service->saveEdit(watcher));
}

QHash<QString, ExternalEdit *> FileBrowser::externalEdits()
{
    FileEdits *service = edits();
    return service ? service->externalEdits() : QHash<QString, ExternalEdit *>{};
}
