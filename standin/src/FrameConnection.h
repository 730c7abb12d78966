#pragma once
// One accepted TCP connection of a stand-in server on Boost.Asio: it reads
// the handshake and the frames through a CFrameReader and writes what its
// owner queues, shaped by the server script (one write per frame, a burst,
// split writes, delayed or reversed answers).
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
    // Once per connection, after it closed for any reason.
    virtual void OnClosed(CFrameConnection& connection, const std::string& reason) = 0;
};

class CFrameConnection : public std::enable_shared_from_this<CFrameConnection> {
public:
    CFrameConnection(boost::asio::ip::tcp::socket socket, IFrameConnectionOwner& owner, std::uint64_t id,
                     std::uint32_t maxFrameLength, const CServerScript& script);

    void Start();
    std::uint64_t Id() const { return m_id; }
    std::uint32_t RemoteIp() const { return m_remoteIp; }
    std::uint16_t RemotePort() const { return m_remotePort; }
    // The base clock's time of the accept, for the handshake limit.
    std::uint32_t AcceptedAt() const { return m_acceptedAt; }
    bool HandshakeDone() const { return m_reader.HandshakeDone(); }
    bool IsOpen() const { return !m_closed; }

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

    void Read();
    void OnRead(const boost::system::error_code& ec, std::size_t n);
    void Queue(std::string bytes, bool shaped);
    void Flush();
    void Write();

    boost::asio::ip::tcp::socket m_socket;
    IFrameConnectionOwner& m_owner;
    std::uint64_t m_id;
    const CServerScript& m_script;
    CFrameReader m_reader;
    std::uint32_t m_remoteIp = 0;
    std::uint16_t m_remotePort = 0;
    std::uint32_t m_acceptedAt = 0;
    std::vector<char> m_readBuffer;
    std::vector<CPending> m_batch;
    bool m_flushScheduled = false;
    boost::asio::steady_timer m_delay;
    std::deque<std::string> m_writes;
    bool m_writing = false;
    bool m_closeAfterWrites = false;
    bool m_closed = false;
};
