#pragma once
// The desktop and file senders to a platform relay (IDesktopSender.h,
// IFileSender.h), one template per transport over the medium (StreamMedium.h).
//
// UDP: the register [type][register][channel][token] to every distinct
// address of the set, again on every poll until a relay answers (30 s), the
// first answer binding the sender to that relay and its id (180 s of silence
// then ends it); the relay's keep-alives are answered, its session packets
// go to the reliable session; frames queue and go into the session one at a
// time from the relay thread. The relay dialogue (CUdpSenderLink) takes
// nothing from an address outside the set, or from another relay once bound.
// A queue cut at its bound (a relay that never acknowledges) ends the sender.
//
// TCP: a connection to the first non-zero address of the set (KVNet, with
// the proxy arguments), the raw first frame [type][4][channel], an answer of
// exactly one non-zero id, frames each way, the keep-alive on every 11th
// (desktop) or 12th (file) idle poll. A send backlog at the consumers' queue
// bound ends the sender as well.
//
// Threads: SendData on the owner's feeding thread under the channel's sink
// lock; the relay's calls on the media socket's receive thread; DoSendData on
// the relay thread; TCP notifications on the connection's thread; the
// interface from the owner's thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "EndpointRules.h"
#include "StreamFrameQueue.h"
#include "StreamMedium.h"
#include "UdpSenderLink.h"
#include "kvnet/ITcpClient.h"
#include "media/MediaDrops.h"
#include "media/MediaIds.h"
#include "media/RelayWake.h"
#include "media/SCTPSession.h"

namespace kvmedia {

template <class M>
class CStreamSenderUDP : public M::Sender, public CSCTPSession {
public:
    CStreamSenderUDP(typename M::Channel& channel, typename M::SenderNotify& notify) : M::Sender(channel, notify)
    {
        SetFrameSizeLimit(CStreamFrameQueue::kFrameLimit);
    }

    std::uint32_t GetToken() const { return m_token.Get(); }

    bool Connect(std::uint32_t ip1, std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port)
    {
        const CRelaySet set{{ip1, ip2, ip3}, port};
        if (set.NoAddress() || port == 0)
            return false;
        if (!CSCTPSession::Connect()) {
            CSCTPSession::ReleaseConnections();
            return false;
        }
        const std::uint8_t keepAliveAck = Command<M>(kStreamSenderKeepAliveAck);
        const UdpSenderCodes codes{M::kType,     Command<M>(kStreamRegister),         keepAliveAck,
                                   keepAliveAck, Command<M>(kStreamSenderDisconnect), Command<M>(kStreamSenderData)};
        m_link = std::make_unique<CUdpSenderLink>(codes, GetToken(), M::ChannelId(this->m_channel), set);
        this->Attach();
        m_link->SendRegister();
        return true;
    }

    void ReleaseConnections() override
    {
        M::RemoveSenderUDP(GetToken());
        M::Sink::ReleaseConnections();
        if (m_link)
            m_link->Close();
        CSCTPSession::ReleaseConnections();
        delete this;
    }
    bool IsDisconnected() override { return !m_link || m_queue.IsCut() || m_link->Poll(); }
    std::uint32_t GetBufferingFrameCount() override { return static_cast<std::uint32_t>(m_queue.GetCount()); }

    void SendData(const void* data, int len) override
    {
        if (data && len >= M::kSenderShortest && m_queue.Push(static_cast<const char*>(data), len))
            WakeMediaRelay();
    }

    void OnReceivedConnectACK(std::uint32_t senderId, std::uint32_t ip, std::uint16_t port) override
    {
        if (m_link && m_link->OnRegisterAnswer(senderId, ip, port))
            M::SenderConnected(this->m_notify, ip);
    }
    void OnReceivedKeepAlive(std::uint32_t ip, std::uint16_t port) override
    {
        if (m_link && m_link->Hear(ip, port))
            m_link->SendToRelay(Command<M>(kStreamSenderKeepAliveAck));
    }
    void OnReceivedFrameACK(const char* data, int len, std::uint32_t ip, std::uint16_t port) override
    {
        if (m_link && m_link->Hear(ip, port))
            OnReceivedPacket(data, len);
    }
    bool DoSendData() override { return PumpOneFrame(m_queue, *this); }

    void OnSCTPSessionNotifyReceivedFrame(const char* data, int len) override
    {
        if (CarriesStreamFrame(data, len))
            M::ToOwner(this->m_channel, data, len);
    }
    void OnSCTPSessionNotifySendData(const char* data, int len) override
    {
        if (m_link)
            m_link->SendToRelay(Command<M>(kStreamSenderData), data, len);
    }

private:
    CMediaId m_token{EMediaIdKind::SenderToken};
    std::unique_ptr<CUdpSenderLink> m_link;
    CStreamFrameQueue m_queue;
};

template <class M>
class CStreamSenderTCP : public M::Sender, public ITcpClientNotify {
public:
    CStreamSenderTCP(typename M::Channel& channel, typename M::SenderNotify& notify) : M::Sender(channel, notify) {}

    bool Connect(std::uint32_t ip1, std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port, int proxyType,
                 const char* proxyHost, std::uint16_t proxyPort, const char* proxyUser, const char* proxyPassword)
    {
        const CRelaySet set{{ip1, ip2, ip3}, port};
        if (set.NoAddress() || port == 0)
            return false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_client =
                CreateTcpClient(*this, GetIpAddr(set.FirstAddress()), port, proxyType, proxyHost ? proxyHost : "",
                                proxyPort, proxyUser ? proxyUser : "", proxyPassword ? proxyPassword : "");
            if (!m_client)
                return false;
        }
        this->Attach();
        return true;
    }

    void ReleaseConnections() override
    {
        M::Sink::ReleaseConnections();
        if (ITcpClient* client = Client())
            client->Release();
        delete this;
    }
    bool IsDisconnected() override
    {
        ITcpClient* client = Client();
        if (client && client->GetBufferedCount() >= CStreamFrameQueue::kMaxFrames) {
            CountMediaDrop(EMediaDrop::ConsumerCut);
            return true;
        }
        return PollTcpKeepAlive(client, m_idle);
    }
    std::uint32_t GetBufferingFrameCount() override
    {
        ITcpClient* client = Client();
        return client ? static_cast<std::uint32_t>(client->GetBufferedCount()) : 0;
    }

    // Every frame goes, whatever its length: the relay reads short ones as
    // keep-alives.
    void SendData(const void* data, int len) override
    {
        ITcpClient* client = Client();
        if (!client || !data || len <= 0)
            return;
        if (static_cast<std::uint32_t>(len) > CStreamFrameQueue::kFrameLimit) {
            CountMediaDrop(EMediaDrop::FrameOverCap);
            return;
        }
        client->SendData(static_cast<const char*>(data), len, false);
        if (M::kDataRestartsSenderIdle)
            m_idle.Restart();
    }

    void OnTcpClientNotifyConnected() override
    {
        const std::string first = WriteMcuTcpValidate(Own());
        if (ITcpClient* client = Client())
            client->SendData(first.data(), static_cast<int>(first.size()), true);
    }
    bool OnTcpClientNotifyValidate(std::uint32_t type, const void* data, int len) override
    {
        McuTcpAnswer answer;
        if (!CheckMcuTcpAnswer(Own(), type, data, len, false, answer)) {
            CountMediaDrop(EMediaDrop::TcpAnswer);
            return false;
        }
        ITcpClient* client = Client();
        if (client && m_senderId.exchange(answer.id) == 0)
            M::SenderConnected(this->m_notify, client->GetRemoteAddress());
        return true;
    }
    bool OnTcpClientNotifyReceivedFrame(const char* data, int len) override
    {
        if (CarriesStreamFrame(data, len))
            M::ToOwner(this->m_channel, data, len);
        return true;
    }

private:
    McuTcpValidate Own()
    {
        McuTcpValidate own;
        own.type = M::kTcpSender;
        own.channel = M::ChannelId(this->m_channel);
        return own;
    }
    ITcpClient* Client()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_client;
    }

    std::mutex m_mutex;
    ITcpClient* m_client = nullptr;  // under m_mutex while it is being made
    std::atomic<std::uint32_t> m_senderId{0};
    CTcpIdle m_idle{M::kTcpSenderIdlePolls};
};

}  // namespace kvmedia
