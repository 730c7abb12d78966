#pragma once
// One end of the layer's framed stream over the host's channel, pumping a
// local socket (the RFB end of libvncserver or libvncclient, or a TCP
// connection of a bridge) to and from frames. A thread of the link reads the
// socket and sends what it reads; the channel's threads hand frames to
// OnData, which writes their bytes to the socket.
//
// The server end answers a viewer's kOpen of a new number with a fresh
// connection from its open function (dropping the old one) and kAck; it drops
// everything before SetAccepted. The viewer end sends kOpen once a second
// until the kAck comes, and only then opens its socket.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "VncFraming.h"

namespace kvvnc {

class CStreamLink {
public:
    enum class Role { kServer, kViewer };
    using SendFn = std::function<void(const void*, int)>;
    // A connected socket for connection conn, -1 to refuse it; the link owns
    // and closes it.
    using OpenFn = std::function<int(std::uint32_t conn)>;
    // The far end or the local socket ended connection conn.
    using EndFn = std::function<void(std::uint32_t conn)>;

    // A connection whose server has said nothing for this long after the
    // answer lost its first bytes on the way: the viewer starts another.
    static constexpr std::int64_t kSilentStartMs = 3000;

    CStreamLink(Role role, SendFn send, OpenFn open, EndFn end);
    // Viewer: what to do when a connection stays silent after its answer
    // (by default Connect).
    void SetOnSilentStart(std::function<void()> restart) { m_restart = std::move(restart); }
    ~CStreamLink();
    CStreamLink(const CStreamLink&) = delete;
    CStreamLink& operator=(const CStreamLink&) = delete;

    void OnData(const void* data, int len);
    void SetAccepted();
    // Viewer: a new connection in place of the current one.
    void Connect();
    // Drops the current connection without telling the far end.
    void Drop();
    std::uint32_t Current() const;

private:
    struct Socket;
    void Run();
    void OnFrame(FrameType type, std::uint32_t conn, const std::uint8_t* p, std::size_t n);
    void Send(const std::vector<std::uint8_t>& frame);
    void RetireLocked();
    void Wake();

    const Role m_role;
    SendFn m_send;
    OpenFn m_open;
    EndFn m_end;
    std::function<void()> m_restart;
    mutable std::mutex m_mutex;
    std::mutex m_sendMutex;
    std::mutex m_readMutex;
    CFrameReader m_reader;
    std::shared_ptr<Socket> m_socket;
    std::uint32_t m_conn = 0;
    std::uint32_t m_pending = 0;
    std::uint32_t m_nextConn = 0;
    bool m_accepted = false;
    // The far end has sent data on the current connection.
    bool m_farSpoke = false;
    std::int64_t m_openedMs = 0;
    std::int64_t m_lastOpenMs = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace kvvnc
