#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class Defaults;
class QDateTime;

// The transfers log: while "filesLogTransfers" is on, every transfer that ends, fails or is
// stopped adds one line to a plain text file, so that the history of file movements outlives
// the transfer list. A line is seven fields joined by tabs and ended by a line feed: the time
// (ISO 8601 in the local zone, "+0100" or "Z"), the server, "upload" or "download", the name,
// the size or "-", the result and the error. Names come from servers: no field can break a
// line or drive the terminal that prints the log.
namespace TransferLog {

struct Record {
    QString serverName;
    QString serverAddress; // logged when the server has no name
    bool upload = false;
    QString name;
    std::optional<qint64> size;
    QString result; // "done", "failed" or "stopped"
    std::optional<QString> error;
};

// $XDG_STATE_HOME/Quillmere/Transfers.log, with ~/.local/state for an unset or relative
// XDG_STATE_HOME.
QString filePath();
// The line of record written at when, with its line feed.
QByteArray line(const Record &record, const QDateTime &when);
// Appends record's line, stamped now, while logging is on. The folder is made private (0700)
// and the file too (0600); a folder or file that cannot be written loses the line, and
// nothing is reported: the transfer goes on.
void write(const Defaults &settings, const Record &record);

} // namespace TransferLog
