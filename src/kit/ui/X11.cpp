/*
 * Finds the XCB connection that Qt already holds and asks the server for atoms over it;
 * connection() can return null, and atom() needs a real one.
 */
#include "kit/ui/X11.h"

#ifdef QUILLMERE_X11
#include <QByteArray>
#include <QGuiApplication>
#include <cstdlib>

namespace X11 {

xcb_connection_t *connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *connection, const QByteArray &name)
{
    // Waits for the server's answer, one round trip per name.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace X11
#endif
