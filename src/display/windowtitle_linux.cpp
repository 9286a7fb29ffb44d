/*
 * Blanks one window's native title by writing zero-length properties over Qt's own X connection.
 * Two pairs are written, the UTF-8 names and the older WM_NAME pair, so that no reader falls back
 * on a title left in the other. The first pair's atoms must be asked for by name; the older pair
 * are constants of the protocol.
 */
#include "display/windowtitle.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace raffle {

namespace {

// The atoms of `names`, asked for at once: one round trip to the server, not one each.
template <std::size_t N>
std::array<xcb_atom_t, N> internAtoms(xcb_connection_t *connection, const std::array<const char *, N> &names)
{
    std::array<xcb_intern_atom_cookie_t, N> cookies{};
    for (std::size_t i = 0; i < N; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, N> atoms{};
    for (std::size_t i = 0; i < N; ++i) {
        // A failed lookup yields a null reply, which free accepts, and leaves XCB_ATOM_NONE for
        // the caller to test.
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
    }
    return atoms;
}

} // namespace

void clearNativeWindowTitle(QWidget &window)
{
    // Without the created state, winId() below would itself create the native window.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.testAttribute(Qt::WA_WState_Created))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const auto [utf8, name, iconName] =
        internAtoms<3>(connection, {"UTF8_STRING", "_NET_WM_NAME", "_NET_WM_ICON_NAME"});
    for (const xcb_atom_t property : {name, iconName}) {
        if (property != XCB_ATOM_NONE)
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, property, utf8, 8, 0, "");
    }
    for (const xcb_atom_t property : {xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_WM_ICON_NAME)})
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_STRING, 8, 0, "");
    // The requests wait in xcb's buffer until it is flushed.
    xcb_flush(connection);
}

} // namespace raffle
