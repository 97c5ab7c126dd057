/*
 * Passes edit requests on as a signal, but only while an answering side has announced itself.
 */
#include "editor/EditRequest.h"

#include "platform/MainThread.h"

EditRequest &EditRequest::instance()
{
    // Never deleted, so it outlasts static destruction at exit.
    static EditRequest *request = new EditRequest();
    return *request;
}

void EditRequest::open(FileBrowser *browser, const RemoteFile &file, const QString &folder)
{
    QM_ASSERT_MAIN_THREAD();
    // Otherwise the request is dropped silently.
    if (browser && m_answered)
        Q_EMIT editRequested(browser, file, folder);
}

void EditRequest::setAnswered(bool answered)
{
    QM_ASSERT_MAIN_THREAD();
    if (m_answered == answered)
        return;
    m_answered = answered;
    Q_EMIT answeredChanged(answered);
}
