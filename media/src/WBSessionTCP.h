#pragma once
// The whiteboard sessions over TCP: the relay's server session on an
// accepted connection of type 9, and the client through a relay (KVNet's
// connection, directly or through a proxy, to the first non-zero address of
// the chosen set). Every block is one frame; frames shorter than 2 bytes are
// keep-alives or noise and are not passed on. The first frame: 26 bytes
// towards a relay ([9][18][channel][source relay fields], zeros when the
// relay holds the board), and the answer is exactly the channel id.
//
// Threads: frames and the handshake on the connection's own thread;
// IsDisconnected and release on the relay thread (server) or the owner's
// (client); OnReceivedDataFromChannel under the store's locks, where it
// only hands the frame to the connection's queue.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "RelaySet.h"
#include "kvnet/ITcpClient.h"
#include "kvnet/ITcpServer.h"
#include "media/IWBSessionClient.h"
#include "media/McuTcpValidate.h"
#include "media/TcpIdle.h"
#include "media/WBChannel.h"

class KVLIBMC_API CWBSessionServerTCP final : public CWBSession, public ITcpSessionNotify {
public:
    // Owns the session from here on.
    CWBSessionServerTCP(CWBChannel& channel, ITcpSession* session);
    ~CWBSessionServerTCP() override;

    // Answers [type][4][channel id] raw and joins the channel; false
    // without a session.
    bool AcceptTcpSession(std::uint32_t type);
    void ReleaseConnections() override;
    bool IsDisconnected() override;
    void OnReceivedDataFromChannel(const char* data, int len) override;
    bool OnTcpSessionNotifyReceivedFrame(const char* data, int len) override;

private:
    ITcpSession* m_session;
    kvmedia::CTcpIdle m_idle{11};
};

// What the TCP clients share: the connection, the first frame, the answer's
// check and the frames both ways.
class KVLIBMC_API CWBClientTCP : public CWBSession, public ITcpClientNotify, public IWBSessionClient {
public:
    CWBClientTCP(CWBChannel& channel, IWBSessionClientNotify& notify);

    void ReleaseConnections() override;
    bool IsDisconnected() override;
    void OnReceivedDataFromChannel(const char* data, int len) override;

    void OnTcpClientNotifyConnected() override;
    bool OnTcpClientNotifyValidate(std::uint32_t type, const void* data, int len) override;
    bool OnTcpClientNotifyReceivedFrame(const char* data, int len) override;

protected:
    ~CWBClientTCP() override;
    // Opens the connection; false when no connection object results.
    bool Open(std::uint32_t ip, std::uint16_t port, int proxyType, const char* proxyHost, std::uint16_t proxyPort,
              const char* proxyUser, const char* proxyPassword);
    ITcpClient* Client();

    McuTcpValidate m_first;

private:
    IWBSessionClientNotify& m_notify;
    std::mutex m_mutex;
    ITcpClient* m_client = nullptr;  // under m_mutex while it is being made
    std::atomic<bool> m_bValidated{false};
    kvmedia::CTcpIdle m_idle{12};
};

class KVLIBMC_API CWBSessionClientTCP final : public CWBClientTCP {
public:
    CWBSessionClientTCP(CWBChannel& channel, IWBSessionClientNotify& notify);

    // False when the first set has no address or port, or no connection
    // object results.
    bool Start(const kvmedia::CRelaySet& a, const kvmedia::CRelaySet& b, int proxyType, const char* proxyHost,
               std::uint16_t proxyPort, const char* proxyUser, const char* proxyPassword);
};

// Straight to a peer's local relay, which listens for TCP on its UDP port
// number: the connection is made on a poll once the peer-to-peer manager
// knows the peer's addresses (its local address when both sit behind the
// same public address; none when the peer cannot be reached; otherwise its
// public address), with the 12-byte first frame [9][4][channel].
class KVLIBMC_API CWBSessionClientP2PTCP final : public CWBClientTCP {
public:
    CWBSessionClientP2PTCP(CWBChannel& channel, IWBSessionClientNotify& notify, std::uint32_t peerUserId);

    // Asks the manager for the peer's addresses when it has none and joins
    // the channel; false without a manager.
    bool Start();
    bool IsDisconnected() override;

private:
    const std::uint32_t m_peer;
};
