#include "platform/X11Session.h"

#include <QByteArray>
#include <QRegularExpression>

#include <cstdlib>
#include <memory>
#include <optional>

#include <xcb/res.h>
#include <xcb/xcb.h>

namespace {
using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// A reply of xcb, which the caller frees. A request that fails (a window that is gone) answers with an error that xcb
// hands back with the reply, never to a process-wide handler.
template<class Reply> std::unique_ptr<Reply, decltype(&std::free)> owned(Reply* reply)
{
    return { reply, &std::free };
}

QString displayName(const QString& display)
{
    return display.isEmpty() ? qEnvironmentVariable("DISPLAY") : display;
}

xcb_atom_t atom(xcb_connection_t* connection, const QByteArray& name)
{
    const auto reply = owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The first 32-bit value of a window's property of that type, when it has one.
std::optional<quint32> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    if (name == XCB_ATOM_NONE)
        return std::nullopt;
    const auto reply
        = owned(xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 1), nullptr));
    if (!reply || reply->type != type || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const quint32*>(xcb_get_property_value(reply.get()));
}

// The process of the local client that made the window, as the X server has it (X-Resource 1.2).
std::optional<qint64> ownerPid(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_res_client_id_spec_t spec { window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID };
    const auto reply
        = owned(xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &spec), nullptr));
    if (!reply)
        return std::nullopt;
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem > 0;
         xcb_res_client_id_value_next(&ids)) {
        if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && ids.data->length == 4)
            return qint64(*xcb_res_client_id_value_value(ids.data));
    }
    return std::nullopt;
}
} // namespace

QString X11Session::socketPath(const QString& display)
{
    // "[unix]:<number>[.<screen>]"; a host name before the colon reaches the server over the network.
    static const QRegularExpression local(QStringLiteral("^(?:unix)?:(\\d+)(?:\\.\\d+)?$"));
    const QRegularExpressionMatch match = local.match(displayName(display));
    if (!match.hasMatch())
        return QString();
    return QStringLiteral("/tmp/.X11-unix/X") + match.captured(1);
}

QSet<qint64> X11Session::managerPids(const QString& display)
{
    QSet<qint64> pids;
    const QByteArray name = displayName(display).toLocal8Bit();
    if (name.isEmpty())
        return pids;
    int screenNumber = 0;
    const Connection connection(xcb_connect(name.constData(), &screenNumber), &xcb_disconnect);
    xcb_connection_t* const x = connection.get();
    if (xcb_connection_has_error(x))
        return pids;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return pids;
    const auto add = [&pids](std::optional<qint64> pid) {
        if (pid && *pid > 0)
            pids.insert(*pid);
    };

    // EWMH: the manager's check window names itself too, so a property left behind by a manager that died (whose
    // window went with it) is not believed.
    const xcb_atom_t check = atom(x, "_NET_SUPPORTING_WM_CHECK");
    const std::optional<quint32> window = property(x, screens.data->root, check, XCB_ATOM_WINDOW);
    if (window && property(x, *window, check, XCB_ATOM_WINDOW) == window) {
        add(ownerPid(x, *window));
        add(property(x, *window, atom(x, "_NET_WM_PID"), XCB_ATOM_CARDINAL));
    }

    const auto owner = owned(xcb_get_selection_owner_reply(
        x, xcb_get_selection_owner(x, atom(x, "_NET_WM_CM_S" + QByteArray::number(screenNumber))), nullptr));
    if (owner && owner->owner != XCB_WINDOW_NONE)
        add(ownerPid(x, owner->owner));
    return pids;
}
