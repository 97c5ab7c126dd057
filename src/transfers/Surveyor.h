#pragma once

#include "platform/AwaitGuard.h"
#include "transfers/UploadSurvey.h"

#include <QString>

class ServerSession;

namespace QCoro {
template <typename T> class Task;
}

// Surveys a local item against a server (UploadSurvey): the local tree is walked off
// the main thread, then every folder it goes to is listed in one sftp batch, and the folders'
// names come from one run of the server's shell beside it, so that each entry stands under its
// exact name. sftp prints names ambiguously (a byte it escapes looks like a backslash and three
// digits a name may hold; a line break prints lines of its own): where the printing leaves a
// doubt, the folder's rows are settled as a listing of it is; a folder whose rows still can't
// be told for sure, or that no batch line can name, is unknown, and nothing goes into it.
// Main thread only.
class Surveyor {
public:
    explicit Surveyor(ServerSession &session);

    // The local item at localPath against the server path target. Throws
    // RemoteFailure when the server can't be asked, or a folder it has can't be read.
    QCoro::Task<UploadSurvey> survey(QString localPath, QString target);
    // The local item's walk alone, with nothing known of the server.
    QCoro::Task<UploadSurvey> walked(QString localPath, QString target);

private:
    ServerSession &m_session;
    // Last: goes first.
    AwaitGuard m_guard;
};
