#pragma once

#include <QString>
#include <QStringList>

// The server's side of a sync listing: one find over the folder's tree.
namespace SFTP {

// The find words that prune what the filter patterns leave out: "(" -name p -o -path ./q
// ... ")" -prune, where a pattern with "/" (one leading "/" dropped) is matched against the
// whole path from the folder; empty without patterns.
QStringList syncPrune(const QStringList &patterns);

// The one-line shell command that lists the tree below the absolute folder: a record per
// item, "type TAB size TAB time TAB mode TAB uid TAB gid TAB path" ended by a NUL, the
// contents of filtered folders left out. The folder and every prune word reach find as one
// quoted word each, so no pattern can be read as an action.
QString syncFindCommand(const QString &folder, const QStringList &patterns);

} // namespace SFTP
