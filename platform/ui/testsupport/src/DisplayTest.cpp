#include "uitest/DisplayTest.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <gtk/gtkx.h>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/log.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "base/testing/WaitUntil.h"

// Last: their macros (None, Status...) clash with the names above.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

extern char** environ;

namespace kvtest {

bool WindowManagerRunning()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    const Atom sel = XInternAtom(d, "WM_S0", False);
    const bool owned = XGetSelectionOwner(d, sel) != None;
    XCloseDisplay(d);
    return owned;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    return ::WaitUntil(
        [&done] {
            if (wxTheApp)
                wxTheApp->Yield(true);
            return done();
        },
        static_cast<std::uint32_t>(std::max(timeoutMs, 0)));
}

namespace {

// Mapped and not minimised: a minimised window draws nothing (its frame
// clock stands still until it comes back).
bool OnScreen(GdkWindow* window)
{
    return window && !gdk_window_is_destroyed(window) && gdk_window_is_viewable(window) &&
           !(gdk_window_get_state(window) & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN));
}

// Asks the frame clock of every shown top-level window for a frame and
// counts the frames drawn since. A frame runs the layout and the painting
// that were pending when it was asked for.
class CFrameWatch {
public:
    CFrameWatch() = default;
    CFrameWatch(const CFrameWatch&) = delete;
    CFrameWatch& operator=(const CFrameWatch&) = delete;
    ~CFrameWatch() { Clear(); }

    void Ask()
    {
        Clear();
        GList* tops = gtk_window_list_toplevels();
        for (GList* l = tops; l; l = l->next) {
            // A plug (the tray icon's, with no tray to take it) draws only
            // once embedded: it is no window of the test's.
            if (GTK_IS_PLUG(l->data))
                continue;
            GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(l->data));
            GdkFrameClock* clock = OnScreen(window) ? gdk_window_get_frame_clock(window) : nullptr;
            if (!clock)
                continue;
            auto entry = std::make_unique<Entry>();
            entry->window = GDK_WINDOW(g_object_ref(window));
            entry->clock = GDK_FRAME_CLOCK(g_object_ref(clock));
            entry->handler = g_signal_connect(clock, "after-paint", G_CALLBACK(OnAfterPaint), &entry->frames);
            gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
            m_entries.push_back(std::move(entry));
        }
        g_list_free(tops);
    }
    // Every window still shown has drawn a frame since Ask.
    bool Drawn() const
    {
        for (const auto& e : m_entries)
            if (e->frames == 0 && OnScreen(e->window))
                return false;
        return true;
    }
    void Clear()
    {
        for (const auto& e : m_entries) {
            g_signal_handler_disconnect(e->clock, e->handler);
            g_object_unref(e->clock);
            g_object_unref(e->window);
        }
        m_entries.clear();
    }

private:
    struct Entry {
        GdkWindow* window = nullptr;
        GdkFrameClock* clock = nullptr;
        gulong handler = 0;
        int frames = 0;
    };
    static void OnAfterPaint(GdkFrameClock*, gpointer frames) { ++*static_cast<int*>(frames); }

    std::vector<std::unique_ptr<Entry>> m_entries;
};

// Some window of the process has a part waiting to be painted.
bool PaintPending()
{
    bool pending = false;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l && !pending; l = l->next) {
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(l->data));
        if (!OnScreen(window))
            continue;
        // Taking the area is the only way to look at it: it goes back at once.
        if (cairo_region_t* area = gdk_window_get_update_area(window)) {
            gdk_window_invalidate_region(window, area, TRUE);
            cairo_region_destroy(area);
            pending = true;
        }
    }
    g_list_free(tops);
    return pending;
}

// A top-level window is shown, or back from the task bar, but the window
// manager has not mapped it yet; or it is minimised and still mapped.
bool WindowManagerBehind(GdkDisplay* display)
{
    for (wxWindow* top : wxTopLevelWindows) {
        GtkWidget* widget = top->GetHandle();
        GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
        if (!window || gdk_window_is_destroyed(window) || !GDK_IS_X11_WINDOW(window))
            continue;
        XWindowAttributes attrs{};
        if (!XGetWindowAttributes(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window), &attrs))
            continue;
        const auto* frame = dynamic_cast<const wxTopLevelWindow*>(top);  // pop-ups are no frames
        const bool wanted = top->IsShown() && !(frame && frame->IsIconized());
        const bool mapped = attrs.map_state == IsViewable;
        if (wanted != mapped && (wanted || top->IsShown()))
            return true;
    }
    return false;
}

// After a round trip to the X server: something is still to be handled.
bool Busy(GdkDisplay* display)
{
    gdk_display_sync(display);
    return (wxTheApp && wxTheApp->HasPendingEvents()) || g_main_context_pending(nullptr) || PaintPending() ||
           WindowManagerBehind(display);
}

}  // namespace

std::function<bool()> Settled()
{
    struct State {
        CFrameWatch frames;
        bool asked = false;
    };
    auto state = std::make_shared<State>();
    return [state] {
        GdkDisplay* display = gdk_display_get_default();
        if (!display)
            return true;
        if (!state->asked) {
            if (Busy(display))
                return false;
            state->frames.Ask();
            state->asked = true;
            return false;
        }
        if (!state->frames.Drawn())
            return false;
        state->frames.Clear();
        state->asked = false;
        // What the frame sent or brought back starts the round again.
        return !Busy(display);
    };
}

std::function<bool()> Placed(wxWindow* w)
{
    struct State {
        wxPoint server{-1, -1}, toolkit{-1, -1};
        std::chrono::steady_clock::time_point since;
    };
    auto state = std::make_shared<State>();
    return [state, w] {
        wxWindow* top = wxGetTopLevelParent(w);
        GtkWidget* widget = top ? top->GetHandle() : nullptr;
        GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
        if (!window || gdk_window_is_destroyed(window) || !GDK_IS_X11_WINDOW(window))
            return false;
        Display* d = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(window));
        int x = 0, y = 0;
        ::Window child = 0;
        if (!XTranslateCoordinates(d, GDK_WINDOW_XID(window), DefaultRootWindow(d), 0, 0, &x, &y, &child))
            return false;
        const wxPoint server(x, y), toolkit = w->ClientToScreen(wxPoint(0, 0));
        const auto now = std::chrono::steady_clock::now();
        if (server != state->server || toolkit != state->toolkit) {
            state->server = server;
            state->toolkit = toolkit;
            state->since = now;
            return false;
        }
        return now - state->since >= std::chrono::milliseconds(300);
    };
}

bool ClickUntil(wxWindow* w, const wxPoint& client, const std::function<bool()>& done, int attempts, int timeoutMs)
{
    wxUIActionSimulator sim;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (!WaitUntil(Placed(w)) || !WaitUntil(Settled()))
            continue;
        sim.MouseMove(w->ClientToScreen(client));
        if (!WaitUntil(Settled()))
            continue;
        sim.MouseClick();
        if (WaitUntil(done, timeoutMs))
            return true;
    }
    return done();
}

void CloseByWindowManager(wxWindow* top)
{
    GtkWidget* widget = top ? top->GetHandle() : nullptr;
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!window || !GDK_IS_X11_WINDOW(window))
        return;
    Display* d = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(window));
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = GDK_WINDOW_XID(window);
    ev.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = 2;  // source: a pager or other direct user action
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XFlush(d);
}

namespace {

// A display serves one test after another: the pointer starts in the bottom
// left corner, where no test opens a window, not where the last test left it.
void ResetPointer()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return;
    const int screen = DefaultScreen(d);
    XWarpPointer(d, None, RootWindow(d, screen), 0, 0, 0, 0, 0, DisplayHeight(d, screen) - 1);
    XSync(d, False);
    XCloseDisplay(d);
}

}  // namespace

GuiEnvironment::GuiEnvironment(GuiOptions options) : m_options(std::move(options)) {}

void GuiEnvironment::SetUp()
{
    // ctest gives each running test a display of its own; programs started
    // by hand on one display take it one at a time.
    const char* display = std::getenv("DISPLAY");
    std::string lockName = display ? display : "none";
    std::replace_if(
        lockName.begin(), lockName.end(), [](char c) { return c == '/' || c == ':'; }, '_');
    const char* tmp = std::getenv("TMPDIR");
    const std::string lockPath = std::string(tmp && *tmp ? tmp : "/tmp") + "/kv-display-tests-" +
                                 std::to_string(getuid()) + "-" + lockName + ".lock";
    m_lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lock >= 0)
        flock(m_lock, LOCK_EX);
    ResetPointer();
    if (m_options.startWindowManager && !WindowManagerRunning() && std::filesystem::exists("/usr/bin/openbox")) {
        char arg0[] = "openbox";
        char arg1[] = "--sm-disable";
        char* argv[] = {arg0, arg1, nullptr};
        if (posix_spawn(&m_wm, "/usr/bin/openbox", nullptr, nullptr, argv, environ) == 0)
            WaitUntil(WindowManagerRunning, 5000);
        else
            m_wm = 0;
    }
    // The tests speak X11 to the server, whatever session they are started from.
    setenv("GDK_BACKEND", "x11", 1);
    // wxWidgets keeps argv for the program's life.
    static int argc = 1;
    static std::string name;
    name = m_options.programName;
    static char* argv[] = {name.data(), nullptr};
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        // A failed environment would only mark the cases skipped: without a
        // display the program fails.
        std::fprintf(stderr, "cannot open the display %s\n", display ? display : "(none)");
        std::exit(1);
    }
    // A logged error must not open a modal box that waits for a click no
    // test gives: the log goes to the test's output.
    delete wxLog::SetActiveTarget(new wxLogStderr());
    wxTheApp->CallOnInit();
    if (m_options.afterStart)
        m_options.afterStart();
}

void GuiEnvironment::TearDown()
{
    if (m_options.beforeStop)
        m_options.beforeStop();
    wxEntryCleanup();
    if (m_wm > 0) {
        kill(m_wm, SIGTERM);
        waitpid(m_wm, nullptr, 0);
    }
    if (m_lock >= 0)
        close(m_lock);
}

CRect ScreenRect(const wxWindow* w)
{
    const wxPoint p = w->GetScreenPosition();
    const wxSize s = w->GetSize();
    return CRect(p.x, p.y, p.x + s.x, p.y + s.y);
}

std::optional<CPoint> FindOnScreen(const wxImage& picture)
{
    const wxRect screen = wxDisplay(0u).GetGeometry();
    const wxImage shot = GrabScreen(CRect(screen.x, screen.y, screen.GetRight() + 1, screen.GetBottom() + 1));
    if (!shot.IsOk() || !picture.IsOk())
        return std::nullopt;
    const int w = picture.GetWidth(), h = picture.GetHeight(), sw = shot.GetWidth(), sh = shot.GetHeight();
    const unsigned char* p = picture.GetData();
    const unsigned char* s = shot.GetData();
    const bool masked = picture.HasMask();
    const unsigned char mask[3] = {picture.GetMaskRed(), picture.GetMaskGreen(), picture.GetMaskBlue()};
    auto rowMatches = [&](const unsigned char* want, const unsigned char* got) {
        if (!masked)
            return std::equal(want, want + w * 3, got);
        for (int i = 0; i < w; ++i, want += 3, got += 3)
            if (!std::equal(want, want + 3, mask) && !std::equal(want, want + 3, got))
                return false;
        return true;
    };
    for (int y = 0; y + h <= sh; ++y)
        for (int x = 0; x + w <= sw; ++x) {
            bool same = true;
            for (int row = 0; row < h && same; ++row)
                same = rowMatches(p + row * w * 3, s + ((y + row) * sw + x) * 3);
            if (same)
                return CPoint(screen.x + x, screen.y + y);
        }
    return std::nullopt;
}

void ExpectImageMatchesReference(const wxImage& shot, const std::string& dataDir, const std::string& name,
                                 double maxMean, double maxBad)
{
    ASSERT_TRUE(shot.IsOk());
    const std::string ref = dataDir + "/" + name + ".png";
    const std::string out = std::filesystem::current_path().string() + "/" + name + ".actual.png";
    shot.SaveFile(out, wxBITMAP_TYPE_PNG);
    if (std::getenv("KV_UPDATE_REFERENCE")) {
        ASSERT_TRUE(shot.SaveFile(ref, wxBITMAP_TYPE_PNG));
        return;
    }
    wxImage expected;
    ASSERT_TRUE(expected.LoadFile(ref, wxBITMAP_TYPE_PNG))
        << "no reference picture " << ref << "; run once with KV_UPDATE_REFERENCE=1";
    const CImageDiff diff = CompareImages(shot, expected);
    EXPECT_LT(diff.meanDelta, maxMean) << "see " << out;
    EXPECT_LT(diff.badFraction, maxBad) << "see " << out;
}

void ExpectMatchesReference(const CRect& rect, const std::string& dataDir, const std::string& name, double maxMean,
                            double maxBad, int waitMs)
{
    wxImage shot = GrabScreen(rect);
    wxImage expected;
    if (!std::getenv("KV_UPDATE_REFERENCE") && expected.LoadFile(dataDir + "/" + name + ".png", wxBITMAP_TYPE_PNG))
        WaitUntil(
            [&] {
                shot = GrabScreen(rect);
                const CImageDiff diff = CompareImages(shot, expected);
                return diff.meanDelta < maxMean && diff.badFraction < maxBad;
            },
            waitMs);
    ExpectImageMatchesReference(shot, dataDir, name, maxMean, maxBad);
}

std::optional<std::wstring> TitleOfFileChooser(const std::function<void()>& open, int timeoutMs)
{
    std::optional<std::wstring> title;
    const auto start = std::chrono::steady_clock::now();
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // The toolkit's chooser is a GTK dialog of its own, outside the
        // toolkit's list of top-level windows.
        GList* tops = gtk_window_list_toplevels();
        for (GList* i = tops; i && !title; i = i->next) {
            GtkWidget* top = GTK_WIDGET(i->data);
            if (!GTK_IS_FILE_CHOOSER_DIALOG(top) || !gtk_widget_get_mapped(top))
                continue;
            const gchar* text = gtk_window_get_title(GTK_WINDOW(top));
            title = wxString::FromUTF8(text ? text : "").ToStdWstring();
            poll.Stop();
            gtk_dialog_response(GTK_DIALOG(top), GTK_RESPONSE_CANCEL);
        }
        g_list_free(tops);
        if (!title && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs))
            poll.Stop();
    });
    poll.Start(50);
    open();
    poll.Stop();
    return title;
}

}  // namespace kvtest
