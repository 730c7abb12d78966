#pragma once
// The desktop and file receivers (IDesktopReceiver.h, IFileReceiver.h), one
// template per transport over the medium (StreamMedium.h).
//
// UDP: the connect [type][connect][receiver][channel][source relay fields] to
// the chosen relay set (the first set directly when the direct flag is set,
// the second set has no port or address, or both name one relay; otherwise
// the second relay, told where the channel lives), repeated on every poll
// until a sink answers (4 s with the direct flag, else 30 s); the first
// answer, taken only from an address the connect went to, binds the receiver
// to that sink; a keep-alive on every 12th poll after that (180 s of silence
// then ends it). The peer-to-peer kind sends its short connect to the peer's
// addresses once the peer-to-peer manager has a path, waits while the path
// is probed and gives up 4 s after the manager counts it failed. Upstream
// frames go into the reliable session (desktop) or into a queue submitted
// one frame at a time from the relay thread (file; a queue cut at its bound
// ends the receiver).
//
// TCP: a connection to the first non-zero address of the chosen set (KVNet,
// with the proxy arguments), the first frame naming the channel (and the
// source relay fields, zero when used directly), an answer of exactly that
// channel id, frames each way, the keep-alive on every 12th idle poll. The
// peer-to-peer kind connects, without proxy, to the peer's local relay once
// the peer's addresses are known: its local address behind the same public
// address, else its public one, and reports a peer behind a router without
// UPnP elsewhere unreachable.
//
// Threads: the relay's calls on the media socket's receive thread; DoSendData
// on the relay thread; TCP notifications on the connection's thread;
// upstream frames on the owner's feeding thread; the interface from the
// owner's thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "EndpointRules.h"
#include "McuSend.h"
#include "StreamFrameQueue.h"
#include "StreamMedium.h"
#include "UdpReceiverLink.h"
#include "kvnet/ITcpClient.h"
#include "media/MTP2P.h"
#include "media/MediaDrops.h"
#include "media/RelayWake.h"
#include "media/SCTPSession.h"

namespace kvmedia {

// The UDP receiver and, with a peer's user id, the peer-to-peer one.
template <class M>
class CStreamReceiverUDP : public M::Receiver, public CSCTPSession {
public:
    static constexpr std::uint32_t kDirectConnectingMs = 4000;

    CStreamReceiverUDP(typename M::ReceiverNotify& notify, typename M::Channel& channel) : M::Receiver(notify, channel)
    {
        SetFrameSizeLimit(CStreamFrameQueue::kFrameLimit);
    }

    bool Connect(const CRelaySet& a, const CRelaySet& b, bool direct)
    {
        if (!StartSession())
            return false;
        m_link = std::make_unique<CUdpReceiverLink>(Codes(), M::ReceiverId(*this), M::ChannelId(this->m_channel), 0, a,
                                                    direct ? CRelaySet{} : b);
        if (direct)
            m_link->SetConnectingLimit(kDirectConnectingMs);
        m_link->SendConnect();
        return true;
    }
    bool ConnectPeer(std::uint32_t peerUserId)
    {
        CMTP2P* p2p = CMTP2P::Instance();
        if (!p2p || !StartSession())
            return false;
        m_peerToPeer = true;
        m_link = std::make_unique<CUdpReceiverLink>(Codes(), M::ReceiverId(*this), M::ChannelId(this->m_channel),
                                                    peerUserId);
        p2p->StartLink(peerUserId, "VUD_IM");
        return true;
    }

    void ReleaseConnections() override
    {
        const int copies = m_peerToPeer ? M::kPeerDisconnectCopies : 3;
        if constexpr (M::kQueuesUpstream) {
            if (m_link)
                m_link->Close(copies);
            M::RemoveReceiver(M::ReceiverId(*this));
            M::Receiver::ReleaseConnections();
        } else {
            M::Receiver::ReleaseConnections();
            if (m_link)
                m_link->Close(copies);
            M::RemoveReceiver(M::ReceiverId(*this));
        }
        CSCTPSession::ReleaseConnections();
        delete this;
    }
    bool IsDisconnected() override { return !m_link || m_queue.IsCut() || m_link->Poll(); }

    void OnReceivedConnectACK(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port) override
    {
        if (!m_link)
            return;
        const CUdpReceiverLink::EAnswer answer = m_link->OnConnectAnswer(sinkId, ip, port);
        if (answer == CUdpReceiverLink::EAnswer::Ignored)
            return;
        m_link->Poll();
        if (answer == CUdpReceiverLink::EAnswer::First)
            M::ReceiverConnected(this->m_notify, ip);
    }
    void OnReceivedKeepAliveACK(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port) override
    {
        if (m_link)
            m_link->Hear(sinkId, ip, port);
    }
    void OnReceivedData(std::uint32_t sinkId, const char* data, int len, std::uint32_t ip, std::uint16_t port) override
    {
        if (m_link && m_link->Hear(sinkId, ip, port))
            OnReceivedPacket(data, len);
    }
    bool DoSendData() override
    {
        if constexpr (M::kQueuesUpstream)
            return PumpOneFrame(m_queue, *this);
        else
            return CSCTPSession::DoSendData();
    }

    void OnSCTPSessionNotifyReceivedFrame(const char* data, int len) override
    {
        if (len < M::kReceiverShortest)
            return;
        std::vector<char> frame(data, data + len);
        M::Deliver(this->m_notify, frame.data(), len);
    }
    void OnSCTPSessionNotifySendData(const char* data, int len) override
    {
        std::uint32_t ip = 0;
        std::uint16_t port = 0;
        if (!m_link || !m_link->Bound(ip, port))
            return;
        McuDatagram d = McuIds(M::kType, Command<M>(kStreamReceiverData), m_link->SinkID());
        d.payload = data;
        d.payloadLen = len;
        SendMcuDatagram(d, ip, port);
    }

protected:
    // Upstream: a frame the owner fed into the channel.
    void Upstream(const void* data, int len)
    {
        if (!CarriesStreamFrame(data, len))
            return;
        if constexpr (M::kQueuesUpstream) {
            if (!m_queue.Push(static_cast<const char*>(data), len))
                return;
        } else if (!SendFrameData(static_cast<const char*>(data), len)) {
            // Over the session's pending-bytes cap: a viewer that cannot keep
            // up loses input rather than memory.
            CountMediaDrop(EMediaDrop::FrameOverCap);
            return;
        }
        WakeMediaRelay();
    }
    std::uint32_t QueuedFrames() { return m_queue.Backlog(); }

private:
    static UdpReceiverCodes Codes()
    {
        const std::uint8_t keepAlive = Command<M>(kStreamKeepAlive);
        return UdpReceiverCodes{M::kType, M::kConnect, keepAlive, keepAlive, Command<M>(kStreamDisconnect), 1};
    }
    bool StartSession()
    {
        if (!M::Part::Instance())
            return false;
        if (CSCTPSession::Connect())
            return true;
        CSCTPSession::ReleaseConnections();
        return false;
    }

    std::unique_ptr<CUdpReceiverLink> m_link;
    bool m_peerToPeer = false;
    CStreamFrameQueue m_queue;  // file: the upstream frames
};

// The TCP receiver and, with a peer's user id, the peer-to-peer one.
template <class M>
class CStreamReceiverTCP : public M::Receiver, public ITcpClientNotify {
public:
    static constexpr std::uint8_t kIdlePolls = 12;

    CStreamReceiverTCP(typename M::ReceiverNotify& notify, typename M::Channel& channel) : M::Receiver(notify, channel)
    {
    }

    bool Connect(const CRelaySet& a, const CRelaySet& b, int proxyType, const char* proxyHost, std::uint16_t proxyPort,
                 const char* proxyUser, const char* proxyPassword)
    {
        if (a.NoAddress() || a.port == 0)
            return false;
        const CRelayTarget target = ChooseRelayTarget(a, b);
        m_first.type = M::kTcpReceiver;
        m_first.channel = M::ChannelId(this->m_channel);
        m_first.viaRelay = true;
        m_first.source = target.source;
        return Open(target.set.FirstAddress(), target.set.port, proxyType, proxyHost ? proxyHost : "", proxyPort,
                    proxyUser ? proxyUser : "", proxyPassword ? proxyPassword : "");
    }
    // Starts at once; the connection is made by a poll once the peer's
    // addresses are known.
    void ConnectPeer(std::uint32_t peerUserId)
    {
        m_peer = peerUserId;
        m_first.type = M::kTcpReceiver;
        m_first.channel = M::ChannelId(this->m_channel);
        if (CMTP2P* p2p = CMTP2P::Instance())
            p2p->FetchPeer(peerUserId);
    }

    void ReleaseConnections() override
    {
        M::Receiver::ReleaseConnections();
        if (ITcpClient* client = Client())
            client->Release();
        delete this;
    }
    bool IsDisconnected() override
    {
        ITcpClient* client = Client();
        if (!client && m_peer != 0)
            return PollPeer();
        return PollTcpKeepAlive(client, m_idle);
    }

    void OnTcpClientNotifyConnected() override
    {
        const std::string first = WriteMcuTcpValidate(m_first);
        if (ITcpClient* client = Client())
            client->SendData(first.data(), static_cast<int>(first.size()), true);
    }
    bool OnTcpClientNotifyValidate(std::uint32_t type, const void* data, int len) override
    {
        McuTcpAnswer answer;
        if (!CheckMcuTcpAnswer(m_first, type, data, len, false, answer)) {
            CountMediaDrop(EMediaDrop::TcpAnswer);
            return false;
        }
        ITcpClient* client = Client();
        if (client && !m_bValidated.exchange(true))
            M::ReceiverConnected(this->m_notify, client->GetRemoteAddress());
        return true;
    }
    bool OnTcpClientNotifyReceivedFrame(const char* data, int len) override
    {
        if (CarriesStreamFrame(data, len))
            M::Deliver(this->m_notify, data, len);
        return true;
    }

protected:
    void Upstream(const void* data, int len)
    {
        ITcpClient* client = Client();
        if (!client || !CarriesStreamFrame(data, len))
            return;
        if (static_cast<std::uint32_t>(len) > CStreamFrameQueue::kFrameLimit) {
            CountMediaDrop(EMediaDrop::FrameOverCap);
            return;
        }
        client->SendData(static_cast<const char*>(data), len, false);
        m_idle.Restart();
    }
    std::uint32_t QueuedFrames()
    {
        ITcpClient* client = Client();
        return client ? static_cast<std::uint32_t>(client->GetBufferedCount()) : 0;
    }

private:
    ITcpClient* Client()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_client;
    }
    bool Open(std::uint32_t ip, std::uint16_t port, int proxyType, const std::string& proxyHost,
              std::uint16_t proxyPort, const std::string& user, const std::string& password)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_client = CreateTcpClient(*this, GetIpAddr(ip), port, proxyType, proxyHost, proxyPort, user, password);
        return m_client != nullptr;
    }
    // Peer-to-peer, before the connection: waits for the peer's addresses
    // (until the manager counts the request failed), then connects to its
    // local relay, which listens for TCP on its UDP port number.
    bool PollPeer()
    {
        CMTP2P* p2p = CMTP2P::Instance();
        if (!p2p)
            return true;
        const std::optional<P2P_PEER> peer = p2p->GetPeer(m_peer);
        if (!peer)
            return p2p->IsPeerFailed(m_peer);
        const std::uint32_t ip = PeerTcpAddress(*peer, p2p->GetLocalNetInfo());
        return ip == 0 || !Open(ip, peer->localport, 0, "", 0, "", "");
    }

    McuTcpValidate m_first;
    std::uint32_t m_peer = 0;
    std::mutex m_mutex;
    ITcpClient* m_client = nullptr;  // under m_mutex while it is being made
    std::atomic<bool> m_bValidated{false};
    CTcpIdle m_idle{kIdlePolls};
};

}  // namespace kvmedia
