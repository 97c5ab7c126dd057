#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// sftp run bare beside a browser, for the benchmarks that set the browser's work against it.
namespace BareSftp {

// The options that send sftp through the browser's master at socket and never log in on its
// own: those the browser gives every batch.
QStringList throughMaster(const QString &socket);

// The browser's listing batch (cd, pwd, ls -lan) run bare: sftp on a 24 x 200 pseudo terminal
// through `through`, its output gathered into `output`. The milliseconds from start to end, or
// a negative number when it failed.
double listing(const QStringList &through, const QString &destination, const QString &folder,
               QByteArray *output);

// The same batch with sftp's standard output and error going into a file, as
// `sftp -b batch > file 2>&1` writes them, nobody reading them while sftp runs: the anchor a
// listing's whole opening is set against. The milliseconds from start to end, or a negative
// number when it failed; `output` gets what the file holds.
double listingIntoFile(const QStringList &through, const QString &destination,
                       const QString &folder, QByteArray *output);

} // namespace BareSftp
