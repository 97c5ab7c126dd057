#pragma once

#include "remote/SFTPBatch.h"
#include "transfers/ExistingFile.h"
#include "transfers/UploadSurvey.h"

#include <QString>
#include <QStringList>
#include <optional>

// The sftp lines of a folder upload made from its survey: plain work that a large tree does
// off the main thread. A server file that a local file replaces is never written in place: the
// new content goes to a hidden temporary name, takes the old file's owner and group (and mode,
// when the local one does not travel), and is renamed over it.
struct UploadLines {
    // "-p " travels the local times and mode.
    bool keepDates = true;
    // The server's rename replaces a target (else the old file moves aside first).
    bool posixRename = true;
    // The upload goes on from a saved record, whose run may have been cut off before the
    // record said its batch had begun: a first batch removes the temporaries left beside the
    // files too, as a resumed one does.
    bool removesLeftovers = false;

    // The lines, and the temporary names they rename into place; or why no batch can carry
    // them (a path with a line break, a line too long), and then no lines.
    struct Made {
        QStringList lines;
        QStringList temporaries;
        std::optional<QString> refusal;
    };

    // A merge's first batch: "progress", the temporaries left beside the files when
    // removesLeftovers, the missing folders, and every file that has no server entry or whose
    // entry the policy lets it replace (a link only under Replace).
    Made merge(const UploadSurvey &survey, ExistingFile choice) const;
    // The batch that finishes an interrupted merge, given a fresh survey and the first one:
    // the temporaries a cut-off run left beside the files go first; a file the first survey left
    // out stays out; a partial file is appended to only where the local file's stamp from the first
    // survey proves it unchanged; anything else that must go is sent whole, over an existing file
    // through a temporary name.
    Made resumed(const UploadSurvey &fresh, const std::optional<UploadSurvey> &first,
                 ExistingFile choice) const;

private:
    enum class Send { Not, New, Append, Replace, OverLink };
    // How a file goes over what the server has at its path, as the policy decides.
    static Send chosen(const std::optional<RemoteFile> &there,
                       const std::optional<QueuedTransfer::Stamp> &local, ExistingFile choice);
    // The file's lines, added to sent (and its temporary to made), or the refusal and false.
    bool line(Made &made, Send how, const UploadSurvey::File &file, QList<QStringList> &sent) const;
    // The lines of the survey's files, each sent as sends says.
    bool files(Made &made, const UploadSurvey &survey, const QList<Send> &sends) const;
    // The "-rm" lines of the survey's leftovers.
    static bool leftovers(Made &made, const UploadSurvey &survey);
    // The "mkdir" lines of the folders the server lacks.
    static bool folders(Made &made, const UploadSurvey &survey);
    static bool add(Made &made, const SFTPBatch &lines);
};
