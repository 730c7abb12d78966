/*
 * Copies an X screen, or a part of it, into a caller's 32-bit framebuffer and injects pointer and
 * key events, over separate X connections. The Open functions check what the display offers and
 * hand back an object that owns its connection. A Grab takes the queued damage first, then fetches
 * the picture into one image kept between calls, then copies the damaged box or the tiles that
 * differ. Screen connections are listed in g_quiet, so one process-wide error handler can drop
 * their errors and pass on the rest.
 */
#include "X11Screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace kvvnc {
namespace {

constexpr int kTile = 32;

// Xlib's error handler is the process's, and the toolkit's thread has its
// own in it, so it is not swapped around a call here. One handler, set when
// a connection of this layer opens, takes the errors of this layer's
// connections (a shared window gone meanwhile is not fatal) and hands every
// other to the handler it replaced.
std::mutex g_quietLock;
std::vector<Display*> g_quiet;
XErrorHandler g_next = nullptr;

int QuietHandler(Display* dpy, XErrorEvent* error)
{
    XErrorHandler next = nullptr;
    {
        const std::lock_guard lock(g_quietLock);
        // Dropping the error lets the failed Xlib call return its own failure value, which
        // WindowArea and GrabImage test.
        if (std::find(g_quiet.begin(), g_quiet.end(), dpy) != g_quiet.end())
            return 0;
        next = g_next;
    }
    // Called after the lock is released, so a replaced handler that opens or closes a screen does
    // not deadlock on g_quietLock.
    return next ? next(dpy, error) : 0;
}

void Quiet(Display* dpy)
{
    const std::lock_guard lock(g_quietLock);
    // Set again should another handler have been put over it meanwhile.
    const XErrorHandler before = XSetErrorHandler(QuietHandler);
    // With a second screen open, the handler found is already QuietHandler; storing it in g_next
    // would make it call itself without end.
    if (before != QuietHandler)
        g_next = before;
    g_quiet.push_back(dpy);
}

void Unquiet(Display* dpy)
{
    const std::lock_guard lock(g_quietLock);
    g_quiet.erase(std::remove(g_quiet.begin(), g_quiet.end(), dpy), g_quiet.end());
}

// XCloseDisplay, after which the connection's errors are nobody's.
void Close(Display* dpy)
{
    // Closing sends what is still queued and can bring in late errors, so the connection leaves
    // g_quiet only afterwards.
    XCloseDisplay(dpy);
    Unquiet(dpy);
}

class CX11Screen final : public IScreenSource {
public:
    explicit CX11Screen(Display* dpy) : m_dpy(dpy), m_root(DefaultRootWindow(dpy))
    {
        Quiet(m_dpy);
        int major = 0, minor = 0;
        Bool pixmaps = False;
        m_useShm = XShmQueryVersion(m_dpy, &major, &minor, &pixmaps) == True;
        int err = 0;
        // Without XDamage m_damage stays 0 and TakeDamage reports the whole area at each call.
        if (XDamageQueryExtension(m_dpy, &m_damageEvent, &err)) {
            m_damage = XDamageCreate(m_dpy, m_root, XDamageReportRawRectangles);
        }
    }

    ~CX11Screen() override
    {
        // The image and the damage object are released through m_dpy, so the connection closes
        // last.
        FreeImage();
        if (m_damage)
            XDamageDestroy(m_dpy, m_damage);
        Close(m_dpy);
    }

    bool ScreenSize(int& w, int& h) override
    {
        w = DisplayWidth(m_dpy, DefaultScreen(m_dpy));
        h = DisplayHeight(m_dpy, DefaultScreen(m_dpy));
        return w > 0 && h > 0;
    }

    bool WindowArea(VncWindow window, Area& out) override
    {
        XWindowAttributes a;
        // A window gone since is an X error of this connection, not a crash;
        // both calls wait for their answer.
        const bool ok = XGetWindowAttributes(m_dpy, static_cast<Window>(window), &a) != 0 && a.map_state == IsViewable;
        int x = 0, y = 0;
        Window child;
        // An unmapped window counts as having no area. The window's own 0,0 is translated to root
        // coordinates, since a.x and a.y are relative to its parent, which may be a window
        // manager's frame.
        const bool placed =
            ok && XTranslateCoordinates(m_dpy, static_cast<Window>(window), m_root, 0, 0, &x, &y, &child);
        if (!placed)
            return false;
        out = Area{x, y, a.width, a.height};
        return true;
    }

    // fb holds area.w by area.h pixels without row padding; changed gets rectangles in area
    // coordinates. With full set, fb is compared with the picture, so nothing needs to be known
    // about earlier damage.
    void Grab(const Area& area, std::uint32_t* fb, bool full, std::vector<Area>& changed) override
    {
        std::vector<Area> damaged;
        // Damage is taken before the picture: a change landing between the two is in this picture
        // and reported again next time, whereas the other order could lose it. It runs for full
        // grabs as well, which empties the event queue.
        TakeDamage(area, damaged);
        if (!full && damaged.empty())
            return;
        if (!GrabImage(area))
            return;
        const auto* src = reinterpret_cast<const std::uint8_t*>(m_image->data);
        const int stride = m_image->bytes_per_line;
        auto copyRect = [&](const Area& r) {
            for (int y = r.y; y < r.y + r.h; ++y)
                std::memcpy(fb + static_cast<std::size_t>(y) * area.w + r.x,
                            src + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(r.x) * 4,
                            static_cast<std::size_t>(r.w) * 4);
        };
        if (!full) {
            for (const Area& d : damaged)
                copyRect(d);
            changed.insert(changed.end(), damaged.begin(), damaged.end());
            return;
        }
        // Compared tile by tile, so a still screen sends nothing.
        for (int ty = 0; ty < area.h; ty += kTile) {
            for (int tx = 0; tx < area.w; tx += kTile) {
                // Edge tiles are cut to the area: at a width of 100 the tiles start at 0, 32, 64
                // and 96, and the last is 4 wide.
                const Area t{tx, ty, std::min(kTile, area.w - tx), std::min(kTile, area.h - ty)};
                bool same = true;
                for (int y = t.y; y < t.y + t.h && same; ++y)
                    same = std::memcmp(fb + static_cast<std::size_t>(y) * area.w + t.x,
                                       src + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(t.x) * 4,
                                       static_cast<std::size_t>(t.w) * 4) == 0;
                if (same)
                    continue;
                copyRect(t);
                changed.push_back(t);
            }
        }
    }

private:
    // Damage reported since the last call, clipped to the area, in area
    // coordinates; many small pieces become their bounding box.
    void TakeDamage(const Area& area, std::vector<Area>& out)
    {
        if (!m_damage) {
            out.push_back(Area{0, 0, area.w, area.h});
            return;
        }
        // Starts as an inside-out box, so the first piece sets all four edges.
        int l = area.w, t = area.h, r = 0, b = 0;
        int count = 0;
        while (XPending(m_dpy) > 0) {
            XEvent ev;
            XNextEvent(m_dpy, &ev);
            if (ev.type != m_damageEvent + XDamageNotify)
                continue;
            const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(ev);
            const int x0 = std::max<int>(d.area.x - area.x, 0), y0 = std::max<int>(d.area.y - area.y, 0);
            const int x1 = std::min<int>(d.area.x + d.area.width - area.x, area.w);
            const int y1 = std::min<int>(d.area.y + d.area.height - area.y, area.h);
            if (x1 <= x0 || y1 <= y0)
                continue;
            // For an area at 100,50, damage of 20x10 at 110,60 and of 10x10 at 150,90 becomes
            // 10..30 by 10..20 and 50..60 by 40..50, giving a box at 10,10 of size 50x40.
            l = std::min(l, x0);
            t = std::min(t, y0);
            r = std::max(r, x1);
            b = std::max(b, y1);
            ++count;
        }
        if (count)
            out.push_back(Area{l, t, r - l, b - t});
    }

    bool GrabImage(const Area& area)
    {
        // A moved area keeps the image; a new size needs a new one, because XShmGetImage takes
        // width and height from the image itself.
        if (!m_image || m_imageW != area.w || m_imageH != area.h) {
            FreeImage();
            if (!MakeImage(area.w, area.h))
                return false;
        }
        if (m_useShm)
            return XShmGetImage(m_dpy, m_root, m_image, area.x, area.y, AllPlanes) == True;
        XImage* got = XGetSubImage(m_dpy, m_root, area.x, area.y, static_cast<unsigned>(area.w),
                                   static_cast<unsigned>(area.h), AllPlanes, ZPixmap, m_image, 0, 0);
        return got != nullptr;
    }

    bool MakeImage(int w, int h)
    {
        Visual* visual = DefaultVisual(m_dpy, DefaultScreen(m_dpy));
        const int depth = DefaultDepth(m_dpy, DefaultScreen(m_dpy));
        if (m_useShm) {
            m_image = XShmCreateImage(m_dpy, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &m_shm,
                                      static_cast<unsigned>(w), static_cast<unsigned>(h));
            if (m_image) {
                m_shm.shmid =
                    shmget(IPC_PRIVATE, static_cast<std::size_t>(m_image->bytes_per_line) * h, IPC_CREAT | 0600);
                m_shm.shmaddr = m_image->data = static_cast<char*>(shmat(m_shm.shmid, nullptr, 0));
                m_shm.readOnly = False;
                XShmAttach(m_dpy, &m_shm);
                // The server must have attached before the id is marked for removal below.
                XSync(m_dpy, False);
                // Freed once both ends let go.
                shmctl(m_shm.shmid, IPC_RMID, nullptr);
            }
        } else {
            // Fetched for its buffer and layout; GrabImage overwrites the pixels through
            // XGetSubImage.
            m_image =
                XGetImage(m_dpy, m_root, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
        }
        // Grab copies four bytes a pixel, so another layout is refused.
        if (!m_image || m_image->bits_per_pixel != 32) {
            FreeImage();
            return false;
        }
        m_imageW = w;
        m_imageH = h;
        return true;
    }

    void FreeImage()
    {
        if (!m_image)
            return;
        if (m_useShm) {
            XShmDetach(m_dpy, &m_shm);
            XDestroyImage(m_image);
            shmdt(m_shm.shmaddr);
        } else {
            XDestroyImage(m_image);
        }
        m_image = nullptr;
        m_imageW = m_imageH = 0;
    }

    Display* m_dpy;
    Window m_root;
    bool m_useShm = false;
    int m_damageEvent = 0;
    Damage m_damage = 0;
    XShmSegmentInfo m_shm{};
    XImage* m_image = nullptr;
    int m_imageW = 0;
    int m_imageH = 0;
};

class CX11Input final : public IInputSink {
public:
    explicit CX11Input(Display* dpy) : m_dpy(dpy) {}
    ~CX11Input() override { XCloseDisplay(m_dpy); }

    void Pointer(int x, int y, int mask) override
    {
        XTestFakeMotionEvent(m_dpy, DefaultScreen(m_dpy), x, y, CurrentTime);
        // RFB's mask bits 0-4 are X buttons 1-5.
        for (int b = 0; b < 5; ++b) {
            // Only buttons that changed are sent: going from mask 1 to mask 4 releases button 1
            // and presses button 3.
            const bool now = (mask >> b) & 1, before = (m_mask >> b) & 1;
            if (now != before)
                XTestFakeButtonEvent(m_dpy, static_cast<unsigned>(b + 1), now, CurrentTime);
        }
        m_mask = mask;
        XFlush(m_dpy);
    }

    void Key(std::uint32_t keysym, bool down) override
    {
        // The keycode alone is injected, so the character that results depends on the modifiers
        // held at that moment; a keysym the keyboard map lacks is dropped.
        const KeyCode code = XKeysymToKeycode(m_dpy, keysym);
        if (!code)
            return;
        XTestFakeKeyEvent(m_dpy, code, down, CurrentTime);
        XFlush(m_dpy);
    }

private:
    Display* m_dpy;
    int m_mask = 0;
};

}  // namespace

std::unique_ptr<IScreenSource> OpenX11Screen(const char* display)
{
    Display* dpy = XOpenDisplay(display);
    if (!dpy)
        return nullptr;
    if (DefaultDepth(dpy, DefaultScreen(dpy)) < 24) {
        XCloseDisplay(dpy);
        return nullptr;
    }
    return std::make_unique<CX11Screen>(dpy);
}

std::unique_ptr<IInputSink> OpenX11Input(const char* display)
{
    Display* dpy = XOpenDisplay(display);
    if (!dpy)
        return nullptr;
    int ev = 0, err = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy, &ev, &err, &major, &minor)) {
        XCloseDisplay(dpy);
        return nullptr;
    }
    return std::make_unique<CX11Input>(dpy);
}

}  // namespace kvvnc
