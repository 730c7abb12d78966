/*
 * Runs an RFB client per connection and keeps one shared copy of the picture. The first OnData
 * call brings the start data and creates the link; later calls feed the link, which asks
 * OpenConnection for a socket, and RunClient then speaks RFB on the other end. Decoded rectangles
 * are copied into m_frame under m_mutex, and input travels back through a queue in Conn.
 * Connection numbers and the retired flag keep an old connection from disturbing its successor.
 */
#include "VncViewerCore.h"

#include <rfb/rfbclient.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(LIBVNCSERVER_HAVE_LIBZ) && defined(LIBVNCSERVER_HAVE_LIBJPEG)
// libvncclient's own TurboJPEG wrapper, which made the Tight decoder's
// handle; its header is not installed.
extern "C" int tjDestroy(void* handle);
#endif

namespace kvvnc {
namespace {

// Only the address matters: it is the key under which libvncclient stores the Conn pointer.
int kClientTag;

void Quiet(const char*, ...) {}

// One queued input step; key chooses between keysym with down and x, y with mask.
struct InputEvent {
    bool key = false;
    int x = 0, y = 0, mask = 0;
    std::uint32_t keysym = 0;
    bool down = false;
};

}  // namespace

// State of one connection, held jointly by the core, the thread list and the client thread, so it
// outlives its replacement by Resume. retired means the core has let go of it, and done means its
// thread has finished with the client. The password and encodings are copies, so later changes do
// not touch a running client.
struct CVncViewerCore::Conn {
    CVncViewerCore* core = nullptr;
    std::uint32_t number = 0;
    int fd = -1;
    std::string password;
    std::string encodings;
    std::atomic<bool> retired{false};
    std::atomic<bool> done{false};
    std::mutex inputMutex;
    std::deque<InputEvent> input;
};

namespace {

CVncViewerCore::Conn* ConnOf(rfbClient* cl)
{
    return static_cast<CVncViewerCore::Conn*>(rfbClientGetClientData(cl, &kClientTag));
}

}  // namespace

CVncViewerCore::CVncViewerCore(Events events) : m_events(std::move(events)) {}

CVncViewerCore::~CVncViewerCore()
{
    // Stopping first makes OpenConnection refuse and End stay silent. The link is then destroyed
    // without m_mutex held, since its callbacks take that lock, and the threads are joined last.
    m_stop = true;
    {
        std::lock_guard lock(m_mutex);
        if (m_conn)
            m_conn->retired = true;
    }
    m_link.reset();
    JoinFinished(true);
}

void CVncViewerCore::SetEncodings(std::string encodings, int quality)
{
    std::lock_guard lock(m_mutex);
    m_encodings = std::move(encodings);
    m_quality = quality;
}

void CVncViewerCore::OnData(const void* data, int len)
{
    if (!m_haveInit) {
        m_haveInit = true;
        InitData init;
        if (!ParseInitData(data, len > 0 ? static_cast<std::size_t>(len) : 0, init)) {
            // m_current is still 0 here, so number 0 passes the test in End. No link is made, and
            // later data is ignored.
            End(0, "the start data of the share is not valid");
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_password = init.password;
            m_w = init.width;
            m_h = init.height;
            // A black frame of the announced size lets the window draw before the first connection
            // delivers anything.
            m_frame.assign(static_cast<std::size_t>(m_w) * m_h, 0);
        }
        m_link = std::make_unique<CStreamLink>(
            CStreamLink::Role::kViewer, m_events.send, [this](std::uint32_t conn) { return OpenConnection(conn); },
            [this](std::uint32_t conn) { End(conn, "the desktop stream ended"); });
        m_link->Connect();
        return;
    }
    if (m_link)
        m_link->OnData(data, len);
}

// Retires the old connection before asking for a new one. With m_current at 0, a late report about
// the old number no longer matches in End. An old thread that is still winding down stays in the
// list for a later join.
void CVncViewerCore::Resume()
{
    if (!m_link || m_ended)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_conn)
            m_conn->retired = true;
        m_conn.reset();
        m_current = 0;
    }
    m_link->Connect();
    JoinFinished(false);
}

int CVncViewerCore::OpenConnection(std::uint32_t conn)
{
    if (m_stop)
        return -1;
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return -1;
    auto c = std::make_shared<Conn>();
    c->core = this;
    c->number = conn;
    c->fd = sv[1];
    // The lock is held until the thread is listed, so other threads see the number, the connection
    // and its thread appear together.
    std::lock_guard lock(m_mutex);
    c->password = m_password;
    c->encodings = m_encodings;
    m_current = conn;
    m_conn = c;
    m_threads.emplace_back(c, std::thread([this, c] { RunClient(c); }));
    return sv[0];
}

// Reports the end at most once, and only for the current connection. The event runs after the lock
// is released, so its handler may call methods that take m_mutex.
void CVncViewerCore::End(std::uint32_t conn, const std::string& why)
{
    {
        std::lock_guard lock(m_mutex);
        if (conn != m_current || m_stop)
            return;
    }
    if (!m_ended.exchange(true) && m_events.ended)
        m_events.ended(why);
}

void CVncViewerCore::JoinFinished(bool all)
{
    // The threads are moved out under the lock but joined without it: a thread sets done before it
    // calls End, which needs m_mutex, so joining under the lock could deadlock.
    std::vector<std::thread> join;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_threads.begin(); it != m_threads.end();) {
            if (all || it->first->done) {
                join.push_back(std::move(it->second));
                it = m_threads.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& t : join)
        t.join();
}

// Body of a client thread: sets up libvncclient, performs the handshake, then alternates between
// server messages and queued input until stopped, retired or disconnected.
void CVncViewerCore::RunClient(std::shared_ptr<Conn> c)
{
    rfbClientLog = Quiet;
    rfbClientErr = Quiet;
    rfbClient* cl = rfbGetClient(8, 3, 4);
    if (!cl) {
        ::close(c->fd);
        c->done = true;
        End(c->number, "the viewer could not start");
        return;
    }
    // These shifts ask for 0x00RRGGBB pixels, so rows can be copied into m_frame without
    // conversion.
    cl->format.redShift = 16;
    cl->format.greenShift = 8;
    cl->format.blueShift = 0;
    cl->canHandleNewFBSize = TRUE;
    cl->appData.encodingsString = c->encodings.c_str();
    cl->appData.shareDesktop = TRUE;
    {
        std::lock_guard lock(m_mutex);
        cl->appData.qualityLevel = m_quality;
        cl->appData.enableJPEG = TRUE;
    }
    cl->appData.compressLevel = 1;
    cl->appData.useRemoteCursor = FALSE;
    rfbClientSetClientData(cl, &kClientTag, c.get());
    // libvncclient frees the returned string, so it gets a copy of its own.
    cl->GetPassword = [](rfbClient* client) -> char* { return ::strdup(ConnOf(client)->password.c_str()); };
    cl->MallocFrameBuffer = [](rfbClient* client) -> rfbBool {
        Conn* conn = ConnOf(client);
        std::free(client->frameBuffer);
        const std::size_t n = static_cast<std::size_t>(client->width) * client->height * 4;
        client->frameBuffer = static_cast<std::uint8_t*>(std::calloc(n ? n : 4, 1));
        if (!client->frameBuffer)
            return FALSE;
        CVncViewerCore* core = conn->core;
        bool resized;
        {
            std::lock_guard lock(core->m_mutex);
            // A retired client still gets its buffer, because the library goes on decoding into
            // it, but the shared frame and size are left alone.
            if (conn->retired)
                return TRUE;
            resized = core->m_w != client->width || core->m_h != client->height;
            core->m_w = client->width;
            core->m_h = client->height;
            // resize keeps the existing pixels, so with an unchanged size the last picture stays
            // until new rectangles arrive.
            core->m_frame.resize(static_cast<std::size_t>(core->m_w) * core->m_h);
        }
        if (resized && core->m_events.resized)
            core->m_events.resized(client->width, client->height);
        return TRUE;
    };
    cl->GotFrameBufferUpdate = [](rfbClient* client, int x, int y, int w, int h) {
        Conn* conn = ConnOf(client);
        CVncViewerCore* core = conn->core;
        {
            std::lock_guard lock(core->m_mutex);
            // The same offset is used in both buffers, which works only while their widths agree.
            if (conn->retired || core->m_w != client->width || core->m_h != client->height)
                return;
            const auto* src = reinterpret_cast<const std::uint32_t*>(client->frameBuffer);
            for (int row = y; row < y + h && row < core->m_h; ++row) {
                // In a frame 800 wide, a rectangle at (10, 2) starts at pixel 2 * 800 + 10 = 1610.
                // Rows stop at the bottom edge and the width is cut at the right edge.
                const std::size_t at = static_cast<std::size_t>(row) * core->m_w + x;
                std::memcpy(&core->m_frame[at], src + at, static_cast<std::size_t>(std::min(w, core->m_w - x)) * 4);
            }
        }
        if (core->m_events.updated)
            core->m_events.updated(x, y, w, h);
    };
    cl->FinishedFrameBufferUpdate = [](rfbClient* client) { ++ConnOf(client)->core->m_updates; };
    // The socket is the link's: no connecting of libvncclient's own.
    cl->listenSpecified = TRUE;
    cl->sock = c->fd;
    int argc = 0;
    if (!rfbInitClient(cl, &argc, nullptr)) {
        // libvncclient has closed the socket and freed the client.
        c->done = true;
        End(c->number, "the desktop server refused the connection");
        return;
    }
    while (!m_stop && !c->retired) {
        // The wait of 20000 microseconds bounds how long queued input, a stop or a retirement goes
        // unnoticed on a silent connection.
        const int n = WaitForMessage(cl, 20000);
        if (n < 0)
            break;
        if (n > 0 && !HandleRFBServerMessage(cl))
            break;
        std::deque<InputEvent> input;
        {
            std::lock_guard lock(c->inputMutex);
            // Swapping the queue out keeps a slow send from blocking Pointer and Key, which wait
            // for inputMutex while holding m_mutex.
            input.swap(c->input);
        }
        for (const InputEvent& e : input) {
            if (e.key)
                SendKeyEvent(cl, e.keysym, e.down ? TRUE : FALSE);
            else
                SendPointerEvent(cl, e.x, e.y, e.mask);
        }
    }
    // The buffer came from calloc in the callback above, so it is detached and freed here; the
    // cleared pointer rules out a second free during cleanup.
    std::uint8_t* fb = cl->frameBuffer;
    cl->frameBuffer = nullptr;
#if defined(LIBVNCSERVER_HAVE_LIBZ) && defined(LIBVNCSERVER_HAVE_LIBJPEG)
    // The Tight decoder's JPEG state, made on the first JPEG rectangle:
    // rfbClientCleanup of this libvncclient leaves it.
    if (cl->tjhnd) {
        tjDestroy(cl->tjhnd);
        cl->tjhnd = nullptr;
    }
#endif
    rfbClientCleanup(cl);
    std::free(fb);
    c->done = true;
    if (!c->retired)
        End(c->number, "the desktop stream ended");
}

void CVncViewerCore::Pointer(int x, int y, int buttonMask)
{
    if (m_viewOnly)
        return;
    std::lock_guard lock(m_mutex);
    if (!m_conn)
        return;
    // The lock order is m_mutex, then inputMutex. The client thread takes inputMutex alone, so the
    // two cannot deadlock.
    std::lock_guard in(m_conn->inputMutex);
    m_conn->input.push_back(InputEvent{false, x, y, buttonMask, 0, false});
}

void CVncViewerCore::Key(std::uint32_t keysym, bool down)
{
    if (m_viewOnly)
        return;
    std::lock_guard lock(m_mutex);
    if (!m_conn)
        return;
    std::lock_guard in(m_conn->inputMutex);
    m_conn->input.push_back(InputEvent{true, 0, 0, 0, keysym, down});
}

bool CVncViewerCore::Snapshot(std::vector<std::uint32_t>& pixels, int& w, int& h) const
{
    std::lock_guard lock(m_mutex);
    pixels = m_frame;
    w = m_w;
    h = m_h;
    return w > 0 && h > 0;
}

// Clips the request and writes the result back to the caller; on false the arguments stay as they
// were. In an 800x600 frame, x -10, y 590, 50 wide and 40 high becomes x 0, y 590, 40 wide and 10
// high.
bool CVncViewerCore::CopyArea(int& x, int& y, int& w, int& h, std::vector<std::uint32_t>& pixels) const
{
    std::lock_guard lock(m_mutex);
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + w, m_w), bottom = std::min(y + h, m_h);
    if (right <= left || bottom <= top)
        return false;
    x = left;
    y = top;
    w = right - left;
    h = bottom - top;
    pixels.resize(static_cast<std::size_t>(w) * h);
    // The source advances by the frame's width and the target by the clipped width, so the result
    // is tightly packed.
    for (int row = 0; row < h; ++row)
        std::memcpy(&pixels[static_cast<std::size_t>(row) * w], &m_frame[static_cast<std::size_t>(y + row) * m_w + x],
                    static_cast<std::size_t>(w) * 4);
    return true;
}

std::uint32_t CVncViewerCore::Connection() const
{
    std::lock_guard lock(m_mutex);
    return m_current;
}

int CVncViewerCore::Width() const
{
    std::lock_guard lock(m_mutex);
    return m_w;
}

int CVncViewerCore::Height() const
{
    std::lock_guard lock(m_mutex);
    return m_h;
}

}  // namespace kvvnc
