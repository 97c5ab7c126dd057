#pragma once

#include <QtGui/qtguiglobal.h>

// The application's X11 connection, where it runs on X11 and the build has XCB: the
// startup-notification and blur requests that the window system has no Qt interface for.
#if defined(QUILLMERE_HAVE_XCB) && QT_CONFIG(xcb)
#define QUILLMERE_X11 1

#include <xcb/xcb.h>

class QByteArray;

namespace X11 {

// The connection; none when the application does not run on X11.
xcb_connection_t *connection();
// The atom of the name, asked of the server (XCB_ATOM_NONE when it gives none).
xcb_atom_t atom(xcb_connection_t *connection, const QByteArray &name);

} // namespace X11
#endif
