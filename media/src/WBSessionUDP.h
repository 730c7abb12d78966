#pragma once
// The whiteboard sessions over the media socket: the relay's server session
// for a remote client, the client through a relay and the client straight to
// a peer's local relay. Each carries blocks in a reliable session, one block
// at a time: the next is submitted once the previous one is acknowledged
// whole (the session then wakes the relay thread). Blocks wait in a bounded
// send queue; a session whose queue reaches its cap is cut (the relay
// removes a server session, a client reports disconnected).
//
// Datagrams (media type 4): connect 36, its answer 37, disconnect 38,
// keep-alive 39, its answer 40, session packets to the server session 41
// and to the client 42. A client takes its first connect answer only from an
// address it sent the connect to (a peer's recorded address for a
// peer-to-peer client); afterwards only that server session at that address
// and port is heard.
//
// Threads: the OnReceived calls on the media socket's receive thread (under
// the relay's table locks); DoSendData and the server sessions'
// IsDisconnected on the relay thread; a client's IsDisconnected and release
// on the owner's thread; OnReceivedDataFromChannel under the store's locks,
// where it only queues.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "interfaces/KVExport.h"
#include "media/IWBSessionClient.h"
#include "RelaySet.h"
#include "media/SCTPSession.h"
#include "media/WBChannel.h"

namespace kvmedia {

// A bounded queue of blocks: full at kMaxBlocks blocks or kMaxBytes bytes.
class CWBBlockQueue {
public:
    static constexpr std::size_t kMaxBlocks = 4096;
    // A whole board of the largest file, as a joiner's requests or a loaded
    // board's shapes queue it in one burst.
    static constexpr std::uint64_t kMaxBytes = std::uint64_t{kWBMaxBoardFile} + kWBMaxBlock;

    // False, and nothing queued, when the queue is full.
    bool Push(const char* data, int len);
    bool Pop(std::string& out);
    std::size_t Count();
    void Clear();

private:
    std::mutex m_mutex;
    std::deque<std::string> m_blocks;  // under m_mutex, as m_bytes
    std::uint64_t m_bytes = 0;
};

}  // namespace kvmedia

// What the UDP kinds share: the reliable session, the send queue and the
// hand-over of whole blocks in both directions.
class KVLIBMC_API CWBSessionUDPCore : public CWBSession, public CSCTPSession {
public:
    static constexpr std::uint32_t kFrameLimit = kWBMaxBlock;

    explicit CWBSessionUDPCore(CWBChannel& channel);

    void OnReceivedDataFromChannel(const char* data, int len) override;
    void OnSCTPSessionNotifyReceivedFrame(const char* data, int len) override;
    std::size_t GetQueuedCount() { return m_queue.Count(); }
    // The send queue overflowed.
    bool IsCut() const { return m_bCut.load(); }

protected:
    // Submits the oldest queued block when the session can take one, then
    // runs one session pass.
    bool PumpQueue();

    kvmedia::CWBBlockQueue m_queue;
    std::atomic<bool> m_bCut{false};
};

class KVLIBMC_API CWBSessionServerUDP : public CWBSessionUDPCore {
public:
    static constexpr std::uint32_t kSilenceMs = 180000;

    CWBSessionServerUDP(CWBChannel& channel, std::uint32_t ip, std::uint16_t port, std::uint32_t clientId);

    // Connects the reliable session and joins the channel; false (nothing
    // joined) when the session cannot have its buffers.
    bool Connect() override;
    void ReleaseConnections() override;
    bool IsDisconnected() override;

    std::uint32_t GetIP() const { return m_ip; }
    std::uint16_t GetPort() const { return m_port; }
    std::uint32_t GetWBSessionClientID() const { return m_clientId; }
    void OnReceivedConnect();
    void OnReceivedKeepAlive();
    void OnReceivedFrame(const char* data, int len);
    bool DoSendData();

    void OnSCTPSessionNotifySendData(const char* data, int len) override;

private:
    void Answer(std::uint8_t command);

    const std::uint32_t m_ip;
    const std::uint16_t m_port;
    const std::uint32_t m_clientId;
    std::atomic<std::uint32_t> m_lastHeard;
};

// The client's core: the dialogue with the server session that answered.
class KVLIBMC_API CWBClientUDP : public CWBSessionUDPCore {
public:
    static constexpr std::uint32_t kConnectedMs = 180000;
    static constexpr std::uint32_t kConnectingMs = 30000;
    static constexpr std::uint32_t kDirectMs = 4000;

    explicit CWBClientUDP(CWBChannel& channel);

    std::uint32_t GetWBServerSessionID();
    void OnReceivedConnectACK(std::uint32_t serverId, std::uint32_t ip, std::uint16_t port);
    void OnReceivedKeepAliveACK(std::uint32_t serverId, std::uint32_t ip, std::uint16_t port);
    void OnReceivedData(std::uint32_t serverId, const char* packet, int len, std::uint32_t ip, std::uint16_t port);
    bool DoSendData();
    void OnSCTPSessionNotifySendData(const char* data, int len) override;
    bool IsConnected();

protected:
    // Whether a first answer may come from there.
    virtual bool IsConnectTarget(std::uint32_t ip, std::uint16_t port) = 0;
    virtual void OnConnected(std::uint32_t) {}
    // The disconnect three times when connected.
    void SendDisconnect();
    // Connected: advances the poll counter and sends a keep-alive when its
    // value before the increment exceeds keepAliveAbove; then the silence
    // test with limit. Forgets the answering address on silence.
    bool PollConnected(std::uint8_t keepAliveAbove);
    bool Silent(std::uint32_t limitMs);
    void Stamp();
    // Starts the reliable session, joins the channel and enters the relay's
    // client table; false when the session cannot start.
    bool Open();
    // Leaves the relay's client table and the channel, sends the disconnects
    // and releases the reliable session.
    void Close();

private:
    struct CAnswering {
        std::uint32_t serverId;
        std::uint32_t ip;
        std::uint16_t port;
    };
    // The server session and address that answered, read together.
    CAnswering Answering();
    bool Matches(std::uint32_t serverId, std::uint32_t ip, std::uint16_t port);

    std::mutex m_mutex;
    std::uint32_t m_serverId = 0;  // under m_mutex, as the two below
    std::uint32_t m_answerIp = 0;
    std::uint16_t m_answerPort = 0;
    std::atomic<std::uint32_t> m_lastHeard;
    std::atomic<std::uint8_t> m_poll{0};
};

class KVLIBMC_API CWBSessionClientUDP final : public CWBClientUDP, public IWBSessionClient {
public:
    CWBSessionClientUDP(CWBChannel& channel, IWBSessionClientNotify& notify);

    // Starts the session, sends the connect, joins the channel and enters
    // the relay's client table; false when the session cannot start.
    bool Connect(const kvmedia::CRelaySet& a, const kvmedia::CRelaySet& b, bool direct);
    void SendConnect();

    void ReleaseConnections() override;
    bool IsDisconnected() override;

protected:
    bool IsConnectTarget(std::uint32_t ip, std::uint16_t port) override;
    void OnConnected(std::uint32_t ip) override;

private:
    ~CWBSessionClientUDP() override;

    IWBSessionClientNotify& m_notify;
    kvmedia::CRelayTarget m_target;
    bool m_bDirect = true;
};

class KVLIBMC_API CWBSessionClientP2P final : public CWBClientUDP, public IWBSessionClient {
public:
    static constexpr std::uint32_t kPeerFailedMs = 4000;

    CWBSessionClientP2P(CWBChannel& channel, IWBSessionClientNotify& notify, std::uint32_t peerUserId);

    // Starts the session, joins the channel, enters the relay's client table
    // and has the peer-to-peer manager start a link with the peer; false
    // without a manager or when the session cannot start.
    bool Start();

    void ReleaseConnections() override;
    bool IsDisconnected() override;

protected:
    bool IsConnectTarget(std::uint32_t ip, std::uint16_t port) override;
    void OnConnected(std::uint32_t ip) override;

private:
    ~CWBSessionClientP2P() override;
    void SendPeerConnect();

    IWBSessionClientNotify& m_notify;
    const std::uint32_t m_peer;
    bool m_bFailedSeen = false;  // owner's thread
};
