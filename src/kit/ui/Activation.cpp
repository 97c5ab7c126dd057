#include "kit/ui/Activation.h"

#include "kit/ui/X11.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <iterator>

namespace {

const char *const ActivationTokenVariable = "XDG_ACTIVATION_TOKEN";

#ifdef QUILLMERE_X11
using X11::atom;

// The time of the user's action that started the program, which a startup id carries at its
// end ("..._TIME<n>"); 0 when it names none.
xcb_timestamp_t startupTime(const QByteArray &id)
{
    const qsizetype at = id.lastIndexOf("_TIME");
    if (at < 0)
        return 0;
    bool ok = false;
    const qulonglong time = id.mid(at + 5).toULongLong(&ok);
    return ok && time <= 0xffffffffULL ? xcb_timestamp_t(time) : 0;
}

// A startup notification message to every program on the display: 20 bytes per client
// message, the first one of its own type, the text ending with a NUL.
void sendStartupMessage(xcb_connection_t *connection, xcb_window_t root, const QByteArray &text)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = root;
    event.type = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    const QByteArray message = text + '\0';
    for (qsizetype sent = 0; sent < message.size(); sent += 20) {
        if (sent > 0)
            event.type = more;
        std::fill(std::begin(event.data.data8), std::end(event.data.data8), 0);
        const qsizetype count = std::min<qsizetype>(20, message.size() - sent);
        std::copy_n(message.constData() + sent, count, event.data.data8);
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char *>(&event));
    }
}

// Tells the window manager which launch the window answers: it lets the window take the focus
// as of the time of that launch, and the launcher's feedback (a busy pointer) ends. The id has
// been checked to be a short word of printable ASCII, so it goes into the message unquoted.
void useStartupId(QWidget *window, const QByteArray &id)
{
    xcb_connection_t *connection = X11::connection();
    if (!connection)
        return;
    const xcb_window_t target = xcb_window_t(window->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, target,
                        atom(connection, "_NET_STARTUP_ID"), atom(connection, "UTF8_STRING"), 8,
                        uint32_t(id.size()), id.constData());
    if (const xcb_timestamp_t time = startupTime(id)) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = target;
        event.type = atom(connection, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 1; // asked for by an application
        event.data.data32[1] = time;
        event.data.data32[2] = XCB_NONE;
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    }
    sendStartupMessage(connection, root, QByteArrayLiteral("remove: ID=") + id);
    xcb_flush(connection);
}
#endif

} // namespace

namespace Activation {
void becomeRegular(QWidget *window, const LaunchTokens &tokens)
{
    if (!window)
        return;
    window->raise();
    // Qt on Wayland takes the token from the environment as the window asks for the focus:
    // it is there for that one call only.
    const bool wayland = !tokens.activationToken.isEmpty() &&
                         QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (wayland)
        qputenv(ActivationTokenVariable, tokens.activationToken.toLatin1());
    window->activateWindow();
    if (wayland)
        qunsetenv(ActivationTokenVariable);
#ifdef QUILLMERE_X11
    if (!tokens.startupId.isEmpty())
        useStartupId(window, tokens.startupId.toLatin1());
#endif
}

void update(QWidget *closing)
{
    Q_UNUSED(closing);
}
} // namespace Activation
