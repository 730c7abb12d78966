/*
 * Answers questions about windows by asking the X server over GDK's connection. A pointer lookup
 * starts from the root's child, often a window manager's frame, and searches down for the client
 * window, whose id then serves the title and rectangle queries. The public functions test for a
 * display first and then hold an error trap, since a window can vanish between two requests.
 */
#include "WindowFinder.h"

#include <gdk/gdkx.h>

// After GDK's: their macros (None, Status...) clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace windowfinder {
namespace {

// The toolkit's own connection, on its thread.
Display* Dpy()
{
    // Null when GDK runs on another backend such as Wayland; the public functions then return 0,
    // an empty string or false.
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}

bool HasWmState(Display* dpy, Window w)
{
    static const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // A length of 0 fetches no data. The returned type is enough, as it stays None when the window
    // lacks the property.
    const bool has = XGetWindowProperty(dpy, w, wmState, 0, 0, False, AnyPropertyType, &type, &format, &n, &after,
                                        &data) == Success &&
                     type != None;
    if (data)
        XFree(data);
    return has;
}

// Depth-first below w for the first window with WM_STATE.
Window FindClient(Display* dpy, Window w, int depth)
{
    if (HasWmState(dpy, w))
        return w;
    // The limit comes after the check of w itself, so windows down to five levels below the start
    // are looked at.
    if (depth > 4)
        return 0;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n))
        return 0;
    Window found = 0;
    // XQueryTree lists children from bottom to top in stacking order, so counting down tries the
    // topmost first.
    for (unsigned i = n; i-- > 0 && !found;)
        found = FindClient(dpy, children[i], depth + 1);
    if (children)
        XFree(children);
    return found;
}

std::string Property(Display* dpy, Window w, Atom name, Atom wanted)
{
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    // The length counts 32-bit units, so at most 4096 bytes are read. A property of another type
    // than wanted yields no items and leaves the string empty.
    if (XGetWindowProperty(dpy, w, name, 0, 1024, False, wanted, &type, &format, &n, &after, &data) == Success &&
        data && format == 8)
        out.assign(reinterpret_cast<char*>(data), n);
    if (data)
        XFree(data);
    return out;
}

// Errors of windows that went away meanwhile are not fatal: the toolkit's
// trap takes them (the process's Xlib error handler stays the toolkit's).
struct IgnoreErrors {
    IgnoreErrors() : display(gdk_display_get_default()) { gdk_x11_display_error_trap_push(display); }
    // This pop does not wait for the server; errors that arrive later from requests made inside
    // the trap are still ignored.
    ~IgnoreErrors() { gdk_x11_display_error_trap_pop_ignored(display); }
    GdkDisplay* display;
};

}  // namespace

std::uint64_t TopLevelUnderPointer()
{
    Display* dpy = Dpy();
    if (!dpy)
        return 0;
    IgnoreErrors guard;
    Window root, child = 0;
    int rx, ry, wx, wy;
    unsigned mask;
    if (!XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rx, &ry, &wx, &wy, &mask) || !child)
        return 0;
    return ClientOf(child);
}

std::uint64_t ClientOf(std::uint64_t window)
{
    Display* dpy = Dpy();
    if (!dpy || !window)
        return 0;
    IgnoreErrors guard;
    const Window client = FindClient(dpy, static_cast<Window>(window), 0);
    return client ? client : window;
}

std::string TitleOrClass(std::uint64_t window)
{
    Display* dpy = Dpy();
    if (!dpy || !window)
        return {};
    IgnoreErrors guard;
    const Window w = static_cast<Window>(window);
    std::string title =
        Property(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), XInternAtom(dpy, "UTF8_STRING", False));
    if (title.empty())
        title = Property(dpy, w, XA_WM_NAME, AnyPropertyType);
    if (title.empty()) {
        XClassHint hint{};
        if (XGetClassHint(dpy, w, &hint)) {
            if (hint.res_class)
                title = hint.res_class;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
    }
    if (title.size() > 512)
        title.resize(512);
    return title;
}

bool ScreenRectOf(std::uint64_t window, CRect& rect)
{
    Display* dpy = Dpy();
    if (!dpy || !window)
        return false;
    IgnoreErrors guard;
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, static_cast<Window>(window), &a))
        return false;
    int x = 0, y = 0;
    Window child;
    // The attributes give a position relative to the parent, which may be a frame, so the window's
    // origin is translated to root coordinates.
    XTranslateCoordinates(dpy, static_cast<Window>(window), DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    rect = CRect(x, y, x + a.width, y + a.height);
    return true;
}

}  // namespace windowfinder
