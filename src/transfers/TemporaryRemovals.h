#pragma once

#include "transfers/UploadTemporary.h"

#include <QList>

class ServerSession;

// Removes what an upload cleared unfinished left at hidden temporary names on the server: at
// once over the server's session. What can't reach the server then (the connection is
// down) is not forgotten: it is kept with the saved transfers (a cleared record), and removed
// at the next connection of a session of that server, in this run or a later one. Only names
// of ours are removed. Main thread only.
namespace TemporaryRemovals {

// Removes the temporaries (a folder with everything in it), as a clean-up that the browser's
// close waits for.
void remove(ServerSession &session, const QList<UploadTemporary> &temporaries);
// Removes what earlier connections to the session's server could not, as a clean-up; called
// as its browser has connected.
void sweep(ServerSession &session);

} // namespace TemporaryRemovals
