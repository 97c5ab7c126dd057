#pragma once

#include "remote/RemoteFile.h"
#include "remote/SFTPBatch.h"

#include <QList>
#include <QString>
#include <QStringList>

// sftp prints a byte it escapes (a control character, a byte that is not UTF-8) as a backslash
// and three octal digits, and a backslash as itself, so a listed name read back from such an
// escape may as well be the name that holds those four characters. This settles each such row
// with one extra batch that asks for both names: "-cd" into a folder, "-ls -ln" of anything
// else. The name that exists
// is kept; when both exist, the rows of that printing are told apart by their columns.
class AmbiguousNames {
public:
    // The rows of the absolute folder whose names came from an escape.
    AmbiguousNames(const QList<RemoteFile> &rows, const QString &folder);

    bool isEmpty() const { return m_checks.isEmpty(); }
    // The batch that asks for both names of every such row; throws RemoteFailure
    // when a line of it is too long for sftp.
    QStringList commands() const { return m_batch.runnable(); }
    // The rows with each such row under the name that exists, given the batch's output; a row
    // whose two names are both missing is dropped, one whose names could not be asked stays,
    // and is counted in unsettled when given.
    QList<RemoteFile> settled(const QList<RemoteFile> &rows, const QString &output,
                              qsizetype *unsettled = nullptr) const;

    // Whether the row's name as sftp prints it reads back as another name.
    static bool isAmbiguous(const QString &name);

private:
    struct Check {
        // The name as read back, and the printed one taken literally.
        QString decoded;
        QString literal;
        bool folder = false;
        // The batch commands that ask for each; -1 when a name could not be asked.
        qsizetype decodedCommand = -1;
        qsizetype literalCommand = -1;
    };

    // Adds the line that asks for the name in the folder: its index, or -1 when the name
    // can't be asked.
    qsizetype asked(const QString &name, bool folder);

    QString m_folder;
    QList<Check> m_checks;
    SFTPBatch m_batch;
};
