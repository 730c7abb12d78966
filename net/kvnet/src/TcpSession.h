#pragma once
// One accepted connection with its own I/O service and thread. The first
// record it reads is the peer's validation record, handed to the server's
// notify; later frames go to the session notify.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "BufferPool.h"
#include "Frame.h"
#include "OwnThread.h"
#include "ServerLink.h"
#include "WritePump.h"
#include "base/Thread.h"

namespace kvnet::internal {

class CTcpSession : public CBufferPool, public CFrame, public ITcpSession, public CThread {
public:
    CTcpSession(std::shared_ptr<CServerLink> link, const KVNetLimits& limits);
    ~CTcpSession() override;

    // Server thread: the socket the next accept fills, then Start once it did.
    boost::asio::ip::tcp::socket& Socket() { return m_socket; }
    bool Start();

    bool IsClosed() override { return m_own.IsStartFinished() && m_closed.load() && m_outstanding.load() == 0; }
    void Release() override;
    void SendData(const char* data, int len, bool raw) override;
    void SetNotify(ITcpSessionNotify* notify) override { m_notify.store(notify); }
    int GetBufferedCount() override { return GetCount(); }
    std::uint32_t GetRemoteIP() override { return m_remoteIp.load(); }

protected:
    void ThreadProcMain() override;
    bool OnValidate(std::uint32_t type, const void* data, int len) override;
    bool OnReceivedFrame(const char* data, int len) override;

private:
    // Session thread only (before Start: the server thread).
    void StartRead();
    void Close();
    void Uncount();

    std::shared_ptr<CServerLink> m_link;
    const std::uint32_t m_validateTimeoutMs;
    const std::uint32_t m_sendBufferBytes;

    boost::asio::io_context m_io;
    boost::asio::ip::tcp::socket m_socket;
    boost::asio::steady_timer m_validateTimer;
    std::vector<char> m_receive;

    std::atomic<std::uint32_t> m_remoteIp{0};  // set by Start
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_released{false};
    // The pending read and the write in flight.
    std::atomic<int> m_outstanding{0};
    std::atomic<ITcpSessionNotify*> m_notify{nullptr};
    bool m_counted = false;  // in m_link->unvalidated
    COwnThread m_own;
    CWritePump m_pump;
};

}  // namespace kvnet::internal
