/*
 * Shares an area of the screen with one RFB viewer through libvncserver. The link's open callback
 * makes a socketpair and queues one end; Run takes it from the queue, makes it a client, refreshes
 * the framebuffer through UpdateArea and lets the library process its events. Viewer input comes
 * back through the hooks, which move it from area to screen coordinates. Settings, area and queue
 * are shared between threads under m_mutex, while screen, client and framebuffer belong to the
 * server thread once Start has launched it.
 */
#include "VncServer.h"

#include <rfb/rfb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace kvvnc {
namespace {

// A steady clock serves for intervals only; setting the system time does not disturb the grab
// timing.
std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Quiet(const char*, ...) {}

// The tight encoder's JPEG quality (1-100) and chroma subsampling for a
// quality level 0-9, as viewers ask for it; and the compression level the
// server takes with each of our three levels.
constexpr int kJpegQuality[10] = {15, 29, 41, 42, 62, 77, 79, 86, 92, 100};
constexpr int kSubsamp[10] = {1, 1, 1, 2, 2, 2, 0, 0, 0, 0};
// Levels 6 to 9 give 1, 3 to 5 give 6, and 0 to 2 give 9: the lower the quality, the more work
// goes into saving bytes.
int CompressFor(int level)
{
    return level >= 6 ? 1 : level >= 3 ? 6 : 9;
}

// The framebuffer holds X's 0x00RRGGBB pixels, little-endian.
void SetPixelFormat(rfbScreenInfoPtr s)
{
    s->serverFormat.redShift = 16;
    s->serverFormat.greenShift = 8;
    s->serverFormat.blueShift = 0;
}

}  // namespace

// The library's C callbacks carry no object of ours, so each finds the server through screenData,
// which Start sets before any client exists.
struct ServerHooks {
    static CVncServer* Of(rfbClientPtr cl) { return static_cast<CVncServer*>(cl->screen->screenData); }

    static void Pointer(int mask, int x, int y, rfbClientPtr cl)
    {
        CVncServer* self = Of(cl);
        Area area;
        {
            // The settings and the area are read under the lock, and the input is injected after
            // it is released, so a slow input call does not hold up other threads.
            std::lock_guard lock(self->m_mutex);
            if (!self->m_settings.remoteControl)
                return;
            area = self->m_area;
        }
        // The viewer counts from the corner of the shared area: with the area at (100, 50), its
        // point (10, 20) becomes (110, 70) on the screen.
        if (self->m_input)
            self->m_input->Pointer(x + area.x, y + area.y, mask);
    }

    static void Key(rfbBool down, rfbKeySym keysym, rfbClientPtr cl)
    {
        CVncServer* self = Of(cl);
        {
            std::lock_guard lock(self->m_mutex);
            if (!self->m_settings.remoteControl)
                return;
        }
        if (self->m_input)
            self->m_input->Key(keysym, down != 0);
    }

    static void Gone(rfbClientPtr cl)
    {
        CVncServer* self = Of(cl);
        // The comparison keeps a late call for a replaced client from clearing the pointer to its
        // successor.
        if (self->m_client == cl)
            self->m_client = nullptr;
    }

    static rfbNewClientAction NewClient(rfbClientPtr cl)
    {
        cl->clientGoneHook = Gone;
        return RFB_CLIENT_ACCEPT;
    }

    // Before each update: our quality, whatever the viewer asked.
    static void Display(rfbClientPtr cl)
    {
        CVncServer* self = Of(cl);
        int level;
        {
            std::lock_guard lock(self->m_mutex);
            // The level indexes both tables, so it must stay within 0 to 9. Level 6, for example,
            // gives JPEG quality 79, subsampling 0 and compression 1.
            level = std::clamp(self->m_settings.quality, 0, 9);
        }
        cl->tightQualityLevel = level;
        cl->turboQualityLevel = kJpegQuality[level];
        cl->turboSubsampLevel = kSubsamp[level];
        cl->tightCompressLevel = CompressFor(level);
    }
};

CVncServer::CVncServer(SendFn send, std::unique_ptr<IScreenSource> source, std::unique_ptr<IInputSink> input,
                       std::string password)
    : m_source(std::move(source)),
      m_input(std::move(input)),
      m_password(std::move(password)),
      m_link(CStreamLink::Role::kServer, std::move(send),
             [this](std::uint32_t) {
                 // One end goes back to the link, and the other waits in m_newClients, because
                 // rfbNewClient has to run on the server thread.
                 int sv[2];
                 if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
                     return -1;
                 std::lock_guard lock(m_mutex);
                 m_newClients.push_back(sv[1]);
                 return sv[0];
             },
             {})
{
    // rfbCheckPasswordByList reads the list up to a null entry, which the second element provides.
    // m_password is const, so the pointer stays valid as long as the server object.
    m_passwords[0] = m_password.c_str();
}

// The thread must be joined before the screen is freed, since Run uses it until it returns.
// Descriptors still queued never became clients, so they are closed here.
CVncServer::~CVncServer()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_screen) {
        rfbShutdownServer(m_screen, TRUE);
        rfbScreenCleanup(m_screen);
    }
    for (int fd : m_newClients)
        ::close(fd);
}

// A usable window comes first, then the region, then the whole screen. A region from (1800, 100)
// to (2000, 300) on a 1920x1080 screen is clipped to x 1800, y 100, width 120, height 200.
Area CVncServer::Resolve(const ServerSettings& s, int screenW, int screenH, const Area* windowArea)
{
    const Area screen{0, 0, screenW, screenH};
    Area a = screen;
    if (s.windowShare && windowArea && !windowArea->Empty()) {
        a = *windowArea;
    } else if (!s.fullScreen || s.regionShare) {
        a = Area{s.region.left, s.region.top, s.region.right - s.region.left, s.region.bottom - s.region.top};
    }
    // Clipped to the screen; nothing left of it shares the whole screen.
    const int l = std::max(a.x, 0), t = std::max(a.y, 0);
    const int r = std::min(a.x + a.w, screenW), b = std::min(a.y + a.h, screenH);
    if (r - l < 1 || b - t < 1)
        return screen;
    return Area{l, t, r - l, b - t};
}

// Works out the shared area anew and brings the framebuffer in line with it. Start calls it once
// before the screen exists, and then it only sets m_area. With force, the source is asked for a
// full grab even if the area stayed the same.
void CVncServer::UpdateArea(bool force)
{
    int sw = 0, sh = 0;
    if (!m_source->ScreenSize(sw, sh))
        return;
    ServerSettings s;
    {
        std::lock_guard lock(m_mutex);
        s = m_settings;
    }
    Area win;
    const bool haveWin = s.windowShare && s.window && m_source->WindowArea(s.window, win);
    const Area a = Resolve(s, sw, sh, haveWin ? &win : nullptr);
    Area old;
    {
        std::lock_guard lock(m_mutex);
        old = m_area;
        m_area = a;
    }
    if (!m_screen)
        return;
    std::vector<Area> changed;
    if (a.w != old.w || a.h != old.h) {
        // A new size: the viewers get it with their next update.
        std::vector<std::uint32_t> fb(static_cast<std::size_t>(a.w) * a.h);
        m_source->Grab(a, fb.data(), true, changed);
        // The library gets the new buffer before the swap lets the old one go. Swapping vectors
        // does not move their elements, so the pointer given here stays valid in m_fb. The call
        // also resets the pixel format, which is why the shifts are set again.
        rfbNewFramebuffer(m_screen, reinterpret_cast<char*>(fb.data()), a.w, a.h, 8, 3, 4);
        SetPixelFormat(m_screen);
        m_fb.swap(fb);
        rfbMarkRectAsModified(m_screen, 0, 0, a.w, a.h);
        return;
    }
    // The same size at another place keeps the buffer, but every pixel may differ, so the whole
    // area is marked.
    const bool moved = !(a == old);
    m_source->Grab(a, m_fb.data(), force || moved, changed);
    if (moved) {
        rfbMarkRectAsModified(m_screen, 0, 0, a.w, a.h);
        return;
    }
    for (const Area& c : changed)
        rfbMarkRectAsModified(m_screen, c.x, c.y, c.x + c.w, c.y + c.h);
}

// The order matters: the area gives the size for rfbGetScreen, the buffer and hooks must be in
// place before rfbInitServer, and the thread starts last because it uses all of them. An empty
// area or a failed rfbGetScreen returns false with no thread running.
bool CVncServer::Start()
{
    rfbLog = Quiet;
    rfbErr = Quiet;
    UpdateArea(false);
    Area a = CurrentArea();
    if (a.Empty())
        return false;
    int argc = 1;
    char name[] = "kvvnc";
    char* argv[] = {name, nullptr};
    m_screen = rfbGetScreen(&argc, argv, a.w, a.h, 8, 3, 4);
    if (!m_screen)
        return false;
    m_fb.assign(static_cast<std::size_t>(a.w) * a.h, 0);
    std::vector<Area> changed;
    m_source->Grab(a, m_fb.data(), true, changed);
    m_screen->frameBuffer = reinterpret_cast<char*>(m_fb.data());
    SetPixelFormat(m_screen);
    m_screen->desktopName = "kvvnc";
    // No listening socket: the only clients are the link's.
    m_screen->autoPort = FALSE;
    m_screen->port = 0;
    m_screen->ipv6port = 0;
    m_screen->httpPort = 0;
    m_screen->httpDir = nullptr;
    m_screen->alwaysShared = TRUE;
    m_screen->screenData = this;
    m_screen->authPasswdData = static_cast<void*>(m_passwords);
    m_screen->passwordCheck = rfbCheckPasswordByList;
    m_screen->ptrAddEvent = ServerHooks::Pointer;
    m_screen->kbdAddEvent = ServerHooks::Key;
    m_screen->newClientHook = ServerHooks::NewClient;
    m_screen->displayHook = ServerHooks::Display;
    m_screen->setXCutText = nullptr;
    m_screen->deferUpdateTime = 0;
    m_screen->cursor = nullptr;
    rfbInitServer(m_screen);
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CVncServer::Run()
{
    std::int64_t lastGrab = 0;
    std::int64_t lastFull = NowMs();
    while (!m_stop) {
        std::vector<int> fresh;
        {
            std::lock_guard lock(m_mutex);
            // Taking the queue out under the lock lets the library be called without it. The hooks
            // lock the same mutex, which is not recursive.
            fresh.swap(m_newClients);
        }
        for (int fd : fresh) {
            // One viewer: a new connection replaces the one before.
            if (m_client)
                rfbCloseClient(m_client);
            m_client = rfbNewClient(m_screen, fd);
        }
        const std::int64_t now = NowMs();
        if (now - lastGrab >= 30) {
            lastGrab = now;
            // XDamage can miss what another client draws with the server
            // grabbed: once a second the whole area is compared.
            const bool full = now - lastFull >= 1000;
            if (full)
                lastFull = now;
            UpdateArea(full);
        }
        // Waits at most 10000 microseconds for socket activity, so a stop request or a queued
        // connection is noticed after about 10 ms when the sockets are quiet.
        rfbProcessEvents(m_screen, 10000);
    }
}

std::vector<std::uint8_t> CVncServer::InitData()
{
    const Area a = CurrentArea();
    // The qualified name is needed because inside the class InitData means this method.
    return MakeInitData(kvvnc::InitData{m_password, a.w, a.h});
}

ServerSettings CVncServer::Settings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

// The callback runs with m_mutex held, so it must not call Settings, CurrentArea or Change, which
// would deadlock. The server thread picks up the result at its next area refresh or display hook.
void CVncServer::Change(const std::function<void(ServerSettings&)>& change)
{
    std::lock_guard lock(m_mutex);
    change(m_settings);
}

Area CVncServer::CurrentArea() const
{
    std::lock_guard lock(m_mutex);
    return m_area;
}

}  // namespace kvvnc
