#pragma once

#include "remote/SFTPBatch.h"
#include "transfers/ExistingFile.h"
#include "transfers/UploadSurvey.h"
#include "transfers/UploadTemporary.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <optional>

// The sftp lines of a folder upload made from its survey: plain work that a large tree does
// off the main thread. A server file that a local file replaces is never written in place: the
// new content goes to a hidden temporary name, takes the old file's owner and group (and mode,
// when the local one does not travel), and is renamed over it. A new file goes to such a name
// too, and a new folder whole to a hidden folder beside it: each takes its name only once it is
// whole, and only where the name is still free, so that nothing partial ever stands under an
// item's own name. An item no batch line can carry is left out while the rest goes.
struct UploadLines {
    Q_DECLARE_TR_FUNCTIONS(UploadLines)
public:
    // "-p " travels the local times and mode.
    bool keepDates = true;
    // The server's rename replaces a target (else the old file moves aside first).
    bool posixRename = true;
    // The upload goes on from a saved record, whose run may have been cut off before the
    // record said its batch had begun: a first batch removes the temporaries left beside the
    // files too, as a resumed one does.
    bool removesLeftovers = false;
    // New files and folders are written straight under their names, and a partial file there
    // is appended to: inside a new folder's own hidden temporary, where nothing is under its
    // own name yet, and for a record of an earlier release, whose runs wrote so.
    bool newInPlace = false;

    // An item that is not sent: its server path, and why.
    struct LeftOut {
        QString path;
        QString why;
        friend bool operator==(const LeftOut &, const LeftOut &) = default;
    };

    // The batch, the temporaries it renames into place, and what it leaves out.
    struct Made {
        SFTPBatch batch;
        // The temporary names of files, and the hidden folders of new folders.
        QList<UploadTemporary> temporaries;
        // The items no batch line can carry, and the folders whose entries the survey could
        // not tell (with everything in them).
        QList<LeftOut> leftOut;
    };

    // A merge's first batch: "progress", the temporaries left beside the files when
    // removesLeftovers, the new folders, and every file that has no server entry or whose
    // entry the policy lets it replace (a link only under Replace).
    Made merge(const UploadSurvey &survey, ExistingFile choice) const;
    // The batch that finishes an interrupted merge, given a fresh survey and the first one:
    // the temporaries a cut-off run left beside the files go first; a file the first survey left
    // out stays out; one that arrived whole is not sent again; a partial file is appended to
    // only where newInPlace and the local file's stamp from the first survey proves it unchanged;
    // a file that someone else put there meanwhile goes as the policy says; anything else that
    // must go is sent whole, over an existing file through a temporary name.
    Made resumed(const UploadSurvey &fresh, const std::optional<UploadSurvey> &first,
                 ExistingFile choice) const;

    // Why a folder whose entries the survey could not tell is left out.
    static QString unknownFolder();
    // What an upload whose lines left items out says: each item (its path below folder) with
    // why, the first few of many by name and the rest counted.
    static QString leftOutMessage(const QList<LeftOut> &leftOut, const QString &folder);

private:
    enum class Send { Not, New, Append, Replace, OverLink };
    // How a file goes over what the server has at its path, as the policy decides.
    static Send chosen(const std::optional<RemoteFile> &there,
                       const std::optional<QueuedTransfer::Stamp> &local, ExistingFile choice);
    // The batch of the survey, each file that goes into a folder the server has sent as sends
    // says; the leftovers removed first when leftoversFirst.
    Made batch(const UploadSurvey &survey, const QList<Send> &sends, bool leftoversFirst) const;
    // The lines of one file; its temporary, if it has one, goes to temporaries.
    SFTPBatch fileLines(Send how, const UploadSurvey::File &file,
                        QList<UploadTemporary> &temporaries) const;
};
