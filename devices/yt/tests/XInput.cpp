/*
 * Sends pointer motion, left button changes and window close requests to the X server over one
 * shared connection, opened on first use. PointerAvailable has to succeed before the motion and
 * button calls, which use the connection as it is. Each send ends in XFlush, since Xlib may
 * otherwise hold the request in its buffer.
 */
#include "XInput.h"

#include <gtk/gtk.h>
#include <wx/window.h>

#include <gdk/gdkx.h>
// Last: its macros (None, Status...) clash with the names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace yttest {

namespace {

Display* Connection()
{
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

}  // namespace

bool PointerAvailable()
{
    int event = 0, error = 0, major = 0, minor = 0;
    return Connection() && XTestQueryExtension(Connection(), &event, &error, &major, &minor);
}

void PointerTo(int x, int y)
{
    // Screen -1 means the screen the pointer is on; x and y are screen coordinates.
    XTestFakeMotionEvent(Connection(), -1, x, y, CurrentTime);
    XFlush(Connection());
}

void LeftButton(bool down)
{
    XTestFakeButtonEvent(Connection(), 1, down ? True : False, CurrentTime);
    XFlush(Connection());
}

void SendCloseBox(wxWindow* topLevel)
{
    GtkWidget* widget = static_cast<GtkWidget*>(topLevel->GetHandle());
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    // A widget that is not realized has no GdkWindow, so nothing is sent.
    if (!window)
        return;
    Display* d = Connection();
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = GDK_WINDOW_XID(window);
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, ev.xclient.window, False, NoEventMask, &ev);
    XFlush(d);
}

}  // namespace yttest
