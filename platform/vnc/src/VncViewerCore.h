#pragma once
// The viewing side over libvncclient, without a window: it reads the start
// data, opens a connection through the stream link once the server answers,
// runs libvncclient on a socketpair on a thread of its own, keeps a copy of
// the framebuffer for the window and sends the window's input. Resume opens a
// new connection in place of the old one; the copy stays until the new
// connection's first update.
//
// Threads: the events run on the client's thread (send also on the link's);
// everything else may be called from any thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "StreamLink.h"

namespace kvvnc {

class CVncViewerCore {
public:
    struct Events {
        std::function<void(const void*, int)> send;
        std::function<void(int x, int y, int w, int h)> updated;
        std::function<void(int w, int h)> resized;
        // The stream ended for good (refused, broken or closed by the server).
        std::function<void(const std::string& why)> ended;
    };
    explicit CVncViewerCore(Events events);
    ~CVncViewerCore();
    CVncViewerCore(const CVncViewerCore&) = delete;
    CVncViewerCore& operator=(const CVncViewerCore&) = delete;

    void OnData(const void* data, int len);
    void Resume();
    void SetViewOnly(bool on) { m_viewOnly = on; }
    bool ViewOnly() const { return m_viewOnly; }
    // Encodings the viewer asks for, before the first connection.
    void SetEncodings(std::string encodings, int quality);

    void Pointer(int x, int y, int buttonMask);
    void Key(std::uint32_t keysym, bool down);

    bool Snapshot(std::vector<std::uint32_t>& pixels, int& w, int& h) const;
    // The pixels of an area of the frame, clipped to it (row by row, 0xRRGGBB);
    // false when nothing of it is inside.
    bool CopyArea(int& x, int& y, int& w, int& h, std::vector<std::uint32_t>& pixels) const;
    int Width() const;
    int Height() const;
    bool Ended() const { return m_ended; }
    // The number of the connection in use, 0 while none is.
    std::uint32_t Connection() const;
    // Updates received on all connections.
    std::uint64_t Updates() const { return m_updates; }

    // Used by the client thread's callbacks.
    struct Conn;

private:
    int OpenConnection(std::uint32_t conn);
    void RunClient(std::shared_ptr<Conn> c);
    void End(std::uint32_t conn, const std::string& why);
    void JoinFinished(bool all);

    Events m_events;
    std::string m_password;
    bool m_haveInit = false;
    std::string m_encodings = "tight zrle hextile zlib raw";
    int m_quality = 9;
    std::atomic<bool> m_viewOnly{false};
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_updates{0};

    mutable std::mutex m_mutex;
    std::vector<std::uint32_t> m_frame;
    int m_w = 0;
    int m_h = 0;
    std::uint32_t m_current = 0;
    std::shared_ptr<Conn> m_conn;
    std::vector<std::pair<std::shared_ptr<Conn>, std::thread>> m_threads;

    std::unique_ptr<CStreamLink> m_link;
};

}  // namespace kvvnc
