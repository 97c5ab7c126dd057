#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Which links from a terminal may be opened, and in what form. A program decides what a
// link says and where it goes, so nothing it prints is trusted: the desktop hands the address
// to whatever handles its scheme.
namespace LinkPolicy {

// The address to open for a link's target, or none when it must not be opened. Only http,
// https, mailto, sftp and ssh open. An ssh or sftp address opens only when it names a server,
// and neither its user nor its server reads as an option the way a handler may pass them on
// to ssh ("ssh://-oProxyCommand=…@host"): percent-decoded until nothing changes, blanks
// trimmed, neither may start with "-". A mailto address loses its fragment and the parameters
// that would attach a local file to the message ("attach", "Attachment", …).
std::optional<QUrl> openable(const QString &target);

// Whether the text a link shows on screen names something other than its target: then the
// target is shown before it opens.
bool showsOtherTarget(const QString &shown, const QString &target);

} // namespace LinkPolicy
