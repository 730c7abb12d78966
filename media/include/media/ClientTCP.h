#pragma once
// The TCP link of the video sender and receiver that talk to a platform relay
// over TCP: attempts to several relay addresses at once (directly, through an
// HTTP CONNECT proxy with Basic authorisation, or through SOCKS5 with user and
// password), the first-frame handshake on the connection that opens first,
// framed traffic once the owner accepts the relay's answer, and a keep-alive
// on an idle link.
//
// The link fails only when its validated connection closes, its handshake
// expires (60 s), or every attempt has failed or been refused; the first
// connection that opens is the one handshaken and kept, so OnConnected comes
// once. Each attempt runs on a connector of its own, so that one that fails
// at once cannot end the others before they start.
//
// Threads: attempts report on the connector's threads; the handshake, frames
// and the loss of the connection on the socket library's select-loop thread;
// the owner calls Start, Connect, SendData, IsDisconnected and
// ReleaseConnections from its own thread. OnValidate, OnConnected and
// OnReceivedFrame run on the loop thread, OnKeepAlive on the owner's.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/TcpIdle.h"
#include "snet/ConnectTCPGroup.h"
#include "snet/SocketClient.h"
#include "snet/TCPClient.h"

namespace kvmedia {

class CClientTCPNotify {
public:
    // The relay's answer to the handshake; true accepts the connection.
    virtual bool OnValidate(std::uint32_t type, const void* data, int len) = 0;
    virtual void OnConnected(std::uint32_t relayIp) = 0;
    virtual void OnReceivedFrame(const char* data, int len) = 0;
    // The link is idle; true when the owner sent a keep-alive of its own.
    virtual bool OnKeepAlive() = 0;

protected:
    virtual ~CClientTCPNotify() = default;
};

class CClientTCP : public CSocketClientNotify, public IConnectTCPGroupNotify, public CTCPClientNotify {
public:
    static constexpr std::uint8_t kIdlePolls = 11;

    explicit CClientTCP(CClientTCPNotify& owner);

    // The handshake's type and data; false when the select loop cannot run.
    bool Start(std::uint32_t type, const void* data, int len);
    // One attempt; proxy type 0 direct, 1 HTTP CONNECT, 2 SOCKS5, any other
    // value none. False before Start or when no connector can be made.
    bool Connect(std::uint32_t ip, std::uint16_t port, int proxyType, const char* proxyHost, std::uint16_t proxyPort,
                 const char* user, const char* password);
    // Queues one frame; nothing happens before the link is validated.
    void SendData(const char* data, int len);
    int GetBufferingFrameCount();
    void ClearBuffers();
    bool IsDisconnected();
    // Stops every attempt, closes the connections and deletes the link.
    void ReleaseConnections();

    void OnConnectTCPGroupNotifyConnected(SOCKET s, std::uint32_t ip, std::uint16_t port) override;
    void OnConnectTCPGroupNotifyFailed() override;
    bool OnSocketClientConnected(CSocketClient* client, SOCKET s, std::uint32_t type, void* data, int len) override;
    void OnSocketClientFailed(CSocketClient* client, std::uint32_t type) override;
    void OnReceivedFrame(const char* data, int len) override;
    void OnDisconnected() override;

private:
    ~CClientTCP() override;

    CClientTCPNotify& m_owner;
    std::vector<IConnectTCPGroup*> m_connectors;  // owner's thread
    std::uint32_t m_type = 0;
    std::string m_data;
    std::mutex m_mutex;
    CSocketClient* m_handshake = nullptr;  // under m_mutex, as m_framed and m_released
    CTCPClient* m_framed = nullptr;
    bool m_released = false;
    bool m_bLoop = false;                // holds the select loop
    std::atomic<bool> m_bFailed{false};  // the validated connection closed
    std::atomic<int> m_attempts{0};
    std::atomic<int> m_failures{0};  // attempts failed, refused or closed unused
    std::atomic<bool> m_bValidated{false};
    std::atomic<std::uint32_t> m_relayIp{0};
    CTcpIdle m_idle{kIdlePolls};
};

}  // namespace kvmedia
