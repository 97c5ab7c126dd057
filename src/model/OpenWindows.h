#pragma once

#include "model/Session.h"

#include <QList>
#include <QRectF>

class Defaults;

// The terminal windows that are open, each as the Session that would reopen it, kept under
// "openWindows" so that the next launch can reopen what was open at quit. Main thread only.
class OpenWindows {
public:
    OpenWindows() = delete;

    // Records a window or its new content; a recorded frame is kept (only moved() sets it).
    static void update(const Session &session);
    static void moved(const QUuid &id, const QRectF &frame);
    // Forgets a window, unless the application is quitting.
    static void closed(const QUuid &id);
    // The windows saved at the last quit; empties the record.
    static QList<Session> takeSaved();

    static bool quitting();
    // Set once the user confirmed quitting; never cleared within the process.
    static void setQuitting();

    // The settings written to (the shared ones unless a test chose others).
    static void useSettings(Defaults *settings);
};
