#pragma once
// One accepted TCP connection of a stand-in server on Boost.Asio: it reads
// the handshake and the frames through a CFrameReader and writes what its
// owner queues, shaped by the server script (one write per frame, a burst,
// split writes, delayed or reversed answers).
//
// What a hostile or stuck client can cost is bounded here: a frame longer
// than the current cap ends the connection; unsent answers over the pause
// bound stop the reading (and the handing out of frames already read) until
// they are down to half of it, and over the close bound end the connection.
// The connection reads into one buffer shared by all connections of its
// thread, so an idle connection holds no read buffer of its own.
//
// Threads: every method runs on the server's I/O thread, which owns the
// connection; the owner's callbacks run there too.
// Boost 1.74 Asio uses std::exchange without including <utility> under C++20.
#include <utility>

#include <boost/asio.hpp>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "FrameReader.h"
#include "standin/ServerScript.h"

class CFrameConnection;

class IFrameConnectionOwner {
public:
    virtual ~IFrameConnectionOwner() = default;
    // The handshake arrived; the owner answers (AnswerHandshake) or closes.
    virtual void OnHandshake(CFrameConnection& connection, std::uint32_t type, const std::string& data) = 0;
    virtual void OnFrame(CFrameConnection& connection, const char* data, std::uint32_t len) = 0;
    // After each read: the bytes the connection holds of an unfinished
    // header or frame (for a budget across connections).
    virtual void OnHeld(CFrameConnection& connection, std::size_t bytes) = 0;
    // Once per connection, after it closed for any reason.
    virtual void OnClosed(CFrameConnection& connection, const std::string& reason) = 0;
};

struct CConnectionLimits {
    // The longest frame taken; SetFrameCap changes it (after login).
    std::uint32_t frameCap = 64u * 1024u;
    std::uint64_t pauseBytes = 2u * 1024u * 1024u;
    std::uint64_t closeBytes = 8u * 1024u * 1024u;
};

class CFrameConnection : public std::enable_shared_from_this<CFrameConnection> {
public:
    CFrameConnection(boost::asio::ip::tcp::socket socket, IFrameConnectionOwner& owner, std::uint64_t id,
                     const CConnectionLimits& limits, const CServerScript& script);

    void Start();
    std::uint64_t Id() const { return m_id; }
    std::uint32_t RemoteIp() const { return m_remoteIp; }
    std::uint16_t RemotePort() const { return m_remotePort; }
    // Times on the base clock: the accept, the handshake answer (0 before
    // it) and the last bytes received, for the deadlines of the owner.
    std::uint32_t AcceptedAt() const { return m_acceptedAt; }
    bool HandshakeAnswered() const { return m_answered; }
    std::uint32_t AnsweredAt() const { return m_answeredAt; }
    std::uint32_t LastReadAt() const { return m_lastReadAt; }
    bool HandshakeDone() const { return m_reader.HandshakeDone(); }
    bool IsOpen() const { return !m_closed; }

    // Unsent bytes, and whether they have stopped the reading (since when).
    std::uint64_t QueuedBytes() const { return m_queued; }
    // Bytes written to the socket so far: the peer's progress.
    std::uint64_t WrittenBytes() const { return m_written; }
    bool IsWritePaused() const { return (m_pauses & kWriteFull) != 0; }
    std::uint32_t WritePausedAt() const { return m_writePausedAt; }

    void SetFrameCap(std::uint32_t frameCap);
    // Stops handing out frames (and reading) until Resume: the owner is busy
    // with an earlier one elsewhere, and the order of requests must hold.
    void Hold();
    void Resume();

    // The answer header (type, n) and n bytes of data, never shaped.
    void AnswerHandshake(std::uint32_t type, const std::string& data);
    void SendFrame(const char* data, std::uint32_t len);
    // Bytes as they stand, in order with the frames (malformed frames for tests).
    void SendRaw(std::string bytes);
    void CloseAfterWrites();
    void CloseNow(const std::string& reason);

private:
    struct CPending {
        std::string bytes;
        bool shaped;  // a frame or raw bytes of the script's answers
    };
    // Why the connection is not read.
    static constexpr unsigned kHeld = 1;
    static constexpr unsigned kWriteFull = 2;

    void WaitReadable();
    void OnReadable(const boost::system::error_code& ec);
    void Deliver();
    void PostDeliver();
    void Queue(std::string bytes, bool shaped);
    void Flush();
    void Write();
    void OnWritten(std::size_t bytes);

    boost::asio::ip::tcp::socket m_socket;
    IFrameConnectionOwner& m_owner;
    std::uint64_t m_id;
    CConnectionLimits m_limits;
    const CServerScript& m_script;
    CFrameReader m_reader;
    std::uint32_t m_remoteIp = 0;
    std::uint16_t m_remotePort = 0;
    std::uint32_t m_acceptedAt = 0;
    bool m_answered = false;
    std::uint32_t m_answeredAt = 0;
    std::uint32_t m_lastReadAt = 0;
    unsigned m_pauses = 0;
    std::uint32_t m_writePausedAt = 0;
    bool m_waiting = false;
    std::uint64_t m_queued = 0;
    std::uint64_t m_written = 0;
    std::vector<CPending> m_batch;
    bool m_flushScheduled = false;
    boost::asio::steady_timer m_delay;
    std::deque<std::string> m_writes;
    bool m_writing = false;
    bool m_closeAfterWrites = false;
    bool m_closed = false;
};
