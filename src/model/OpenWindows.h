#pragma once

#include "model/Session.h"
#include "platform/Setting.h"

#include <QList>
#include <QRectF>

class Defaults;

namespace Settings {
// The windows to reopen at the next launch, as a JSON list of sessions (OpenWindows).
inline constexpr Setting<QByteArray> OpenWindows{"openWindows"};
} // namespace Settings

// The terminal windows that are open, each as the Session that would reopen it, kept under
// "openWindows" so that the next launch can reopen what was open at quit. The application
// keeps one, on its settings. Main thread only.
class OpenWindows {
public:
    explicit OpenWindows(Defaults &settings);
    Q_DISABLE_COPY_MOVE(OpenWindows)

    // Records a window or its new content; a recorded frame is kept (only moved() sets it).
    void update(const Session &session);
    void moved(const QUuid &id, const QRectF &frame);
    // Forgets a window, unless the application is quitting.
    void closed(const QUuid &id);
    // The windows saved at the last quit; empties the record.
    QList<Session> takeSaved();

    bool quitting() const { return m_quitting; }
    // Set once the user confirmed quitting; never cleared.
    void setQuitting();

private:
    void write();

    Defaults &m_settings;
    QList<Session> m_windows;
    bool m_quitting = false;
};
