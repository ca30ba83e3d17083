/*
 * Detects a window manager on X11 through the _NET_SUPPORTING_WM_CHECK property. The check goes
 * from the first screen's root window to the window it names, which must name itself.
 * maximizeWindow uses the answer to set the geometry by hand where no manager will.
 */
#include "ui/windowmanager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    // Passing 1 for only_if_exists yields no atom when nothing has ever interned the name, meaning
    // no window manager has set it.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The window named by `window`'s _NET_SUPPORTING_WM_CHECK, or none.
xcb_window_t supportingWindow(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t check)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t found = XCB_WINDOW_NONE;
    // Only a 32-bit WINDOW value of at least one item is taken; any other reply gives none.
    if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        found = *static_cast<xcb_window_t *>(xcb_get_property_value(reply));
    std::free(reply);
    return found;
}

} // namespace

bool windowManagerRunning()
{
    // On other platforms, or when no connection or screen is found, the answer defaults to true.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return true;
    const xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (!roots.rem)
        return true;
    const xcb_atom_t check = internAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE)
        return false;
    // A window manager names a window of its own on the root window, which
    // names itself: a name left behind by one that has ended names nothing.
    const xcb_window_t wm = supportingWindow(connection, roots.data->root, check);
    return wm != XCB_WINDOW_NONE && supportingWindow(connection, wm, check) == wm;
}

void maximizeWindow(QWidget *window)
{
    if (!windowManagerRunning()) {
        QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        if (screen)
            window->setGeometry(screen->availableGeometry());
    }
    // The maximized flag is set in both cases, so windowState() reports maximized even when the
    // geometry was set here.
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}
