#pragma once

#include "platform/Failure.h"

#include <QLatin1StringView>
#include <QString>

class Defaults;

// Installing for this user, offered once at start-up to a copy that runs from somewhere else
// (a download folder, a removable disk, an unpacked archive): the executable is copied to
// ~/.local/bin, listed in the applications menu through a desktop entry, the old copy goes
// to the trash and the installed copy starts in place of this one. Declining is remembered.
namespace MoveToApplications {

// Declining sets Settings::MoveToApplicationsDeclined; the offer is never made again then.

class Failure : public ::Failure {
public:
    using ::Failure::Failure;
};

struct Options {
    // The running executable, links resolved, when empty.
    QString executable;
    // The process the relaunch waits for; this one when 0.
    qint64 pid = 0;
};

// Offers the move when it is wanted. True when the installed copy is starting and this
// application is quitting; false in every other case. Main thread.
bool offerIfNeeded(Defaults &settings, const Options &options = Options());

// Whether the offer is made: not for an executable under /usr/, /opt/ or ~/.local/bin/, nor
// once declined.
bool wanted(const QString &executable, const Defaults &settings);
// How the offer names where the executable runs from: the folder's name, or "its disk
// image or a temporary place" for a removable or temporary mount.
QString place(const QString &executable);
// Installs the executable and starts the installed copy once the process `pid` ends; throws
// Failure when it cannot. Returns the installed path.
QString move(const QString &executable, qint64 pid = 0);

// ~/.local/bin and the desktop entry's path.
QString destinationFolder();
QString desktopEntryPath();

} // namespace MoveToApplications
