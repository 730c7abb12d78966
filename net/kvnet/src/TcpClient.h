#pragma once
// The outgoing TCP connection. Everything touching the socket runs on the
// client's own thread, which runs its I/O service: resolution, the connect
// attempts, the proxy exchange, reads, and the writes of the pump.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "BufferPool.h"
#include "Frame.h"
#include "OwnThread.h"
#include "WritePump.h"
#include "base/Thread.h"
#include "kvnet/ITcpClient.h"

namespace kvnet::internal {

class CTcpClient : public CThread, public CBufferPool, public CFrame, public ITcpClient {
public:
    CTcpClient(ITcpClientNotify& notify, const std::string& host, std::uint16_t port, int proxyType,
               const std::string& proxyHost, std::uint16_t proxyPort, const std::string& user,
               const std::string& password, const KVNetLimits& limits);
    ~CTcpClient() override;

    // By the creating thread once StartThread has returned.
    void StartFinished() { m_own.StartFinished(); }

    bool IsClosed() override { return m_closed.load(); }
    void Release() override;
    void SendData(const char* data, int len, bool raw) override;
    int GetBufferedCount() override { return GetCount(); }
    // No address once the client reads as closed: Close clears them only
    // after it has marked the client closed and shut the socket.
    std::uint32_t GetLocalAddress() override { return m_closed.load() ? 0 : m_localIp.load(); }
    std::uint32_t GetRemoteAddress() override { return m_closed.load() ? 0 : m_remoteIp.load(); }
    void ClearBuffers() override { Flush(); }

protected:
    void ThreadProcMain() override;
    bool OnValidate(std::uint32_t type, const void* data, int len) override;
    bool OnReceivedFrame(const char* data, int len) override;

private:
    using Endpoints = std::vector<boost::asio::ip::tcp::endpoint>;
    using Step = void (CTcpClient::*)();

    // Client thread only.
    void Begin();
    bool Resolve(const std::string& host, std::uint16_t port);
    void ConnectNext(std::size_t index, Step onConnected);
    void StartHttpConnect();
    void StartSocks5();
    void Socks5Authenticate();
    void Socks5AfterAuth();
    void Socks5Request();
    void Socks5ReadReplyRest();
    // Writes bytes for the exchange, then reads exactly readLen bytes into
    // m_exchange and continues with next; any failure closes.
    void Exchange(std::string bytes, std::size_t readLen, Step next);
    void OnConnected();
    void StartRead();
    void Close();

    ITcpClientNotify& m_notify;
    const std::string m_host;
    const std::uint16_t m_port;
    const int m_proxyType;
    const std::string m_proxyHost;
    const std::uint16_t m_proxyPort;
    const std::string m_user;
    const std::string m_password;
    const std::uint32_t m_sendBufferBytes;

    boost::asio::io_context m_io;
    boost::asio::ip::tcp::socket m_socket;
    Endpoints m_endpoints;
    std::string m_request;
    std::string m_exchange;  // proxy reply bytes; after HTTP, what followed the head
    std::vector<char> m_receive;

    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_connected{false};  // OnTcpClientNotifyConnected is due or made
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_outstanding{0};
    std::atomic<std::uint32_t> m_localIp{0};
    std::atomic<std::uint32_t> m_remoteIp{0};
    COwnThread m_own;
    CWritePump m_pump;
};

}  // namespace kvnet::internal
