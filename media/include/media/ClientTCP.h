#pragma once
// The TCP link of the video sender and receiver that talk to a platform relay
// over TCP: attempts to several relay addresses at once (directly, through an
// HTTP CONNECT proxy with Basic authorisation, or through SOCKS5 with user and
// password), the first-frame handshake, framed traffic once the owner accepts
// the relay's answer, and a keep-alive on an idle link.
//
// One handshake runs at a time, so that a relay never holds a sink or a
// sender registration the link will not use. The first connection that opens
// gets it; connections that open meanwhile wait. When the handshake is
// refused, fails or expires (60 s from its start), the next waiting
// connection, or else the next to open, gets it. The first connection the
// owner accepts is kept, so OnConnected comes once, and the waiting ones are
// closed unused. The link fails when its validated connection closes, or
// when every attempt has ended (failed to connect, or its handshake failed,
// was refused or expired) without one accepted; from then on it stays failed.
// Each attempt runs on a connector of its own, so that one that fails at once
// cannot end the others before they start.
//
// Threads: attempts report on the connector's threads; the handshake, frames
// and the loss of the connection on the socket library's select-loop thread;
// the owner calls Start, Connect, SendData, IsDisconnected and
// ReleaseConnections from its own thread. An expired handshake is noticed on
// the owner's poll, which then starts the next one. OnValidate, OnConnected
// and OnReceivedFrame run on the loop thread, OnKeepAlive on the owner's.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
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
    // The owner's poll: true once the link has failed, and from then on.
    // Before a connection is validated it ends an expired handshake and
    // starts the next; afterwards it keeps the idle link alive.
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
    struct COpened {
        SOCKET s;
        std::uint32_t ip;
    };

    ~CClientTCP() override;
    // Gives the handshake to the next opened connection when none runs and
    // none was accepted; called on any of the three threads, without m_mutex.
    void HandshakeNext();
    // The running handshake is over without an accepted answer; its client
    // is released later on the owner's thread. Under m_mutex.
    void EndHandshake(CSocketClient* client);
    // Owner's thread, outside m_mutex: a client's release waits for its loop
    // handler, which may be waiting for m_mutex.
    void ReleaseSpent();

    CClientTCPNotify& m_owner;
    std::vector<IConnectTCPGroup*> m_connectors;  // owner's thread
    int m_attempts = 0;                           // owner's thread
    std::uint32_t m_type = 0;
    std::string m_data;
    std::mutex m_mutex;
    std::condition_variable m_startedCv;   // m_bStarting cleared
    CSocketClient* m_handshake = nullptr;  // under m_mutex, as every member down to m_released
    // Between installing m_handshake and its Connect, which registers it
    // with the loop: the releases wait, so that they never free a client
    // while the thread that starts it is still in its Connect.
    bool m_bStarting = false;
    std::deque<COpened> m_opened;         // connected, waiting for the handshake
    std::vector<CSocketClient*> m_spent;  // handshakes over, not yet released
    CTCPClient* m_framed = nullptr;
    int m_ended = 0;  // attempts that failed to connect or whose handshake is over unaccepted
    bool m_released = false;
    bool m_bLoop = false;                // holds the select loop
    std::atomic<bool> m_bFailed{false};  // the validated connection closed
    std::atomic<bool> m_bValidated{false};
    std::atomic<std::uint32_t> m_relayIp{0};
    CTcpIdle m_idle{kIdlePolls};
};

}  // namespace kvmedia
