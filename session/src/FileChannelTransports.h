#pragma once
// The transports that join the two file channels of a transfer (a file, a
// block of data, a shared desktop):
//   CFileChannelPeer      a receiver reaching the sender directly, peer to
//                         peer, over TCP first and then UDP;
//   CFileChannelTransfer  a CFileChannelPeer that, when the direct way
//                         fails, asks the sender for its relay and receives
//                         from the relay the sender announces, over UDP or
//                         TCP, directly or through the user's proxy;
//   CFileChannelSender    the sending side's link to a relay of the host's
//                         sending ring.
//
// Transport of a link: a proxy forces TCP through it; otherwise mode 0 UDP,
// 1 TCP, 2 automatic. A sender whose link times out (or whose factory gave
// nothing) tries TCP on the same relay after UDP in automatic mode and
// through a proxy, and moves to the next relay after every second failure;
// forced UDP and forced TCP move on after every failure, so a dead relay is
// never retried for ever. A receiver tries the direct way over TCP, then UDP,
// then asks for the relay; on the relay it alternates TCP and UDP in
// automatic mode, and follows the sender's announcements, never walking a
// ring itself. A factory that gives nothing counts as a timed-out link at
// the next check.
//
// Threads: every operation on the owner's thread (the session's loop); the
// library's notifications come on its own threads and only store values
// here. What both read is atomic.
#include <atomic>
#include <cstdint>
#include <string>

#include "AVMediaFactory.h"
#include "interfaces/IDlgMsg.h"
#include "interfaces/MCUManager.h"
#include "media/IFileReceiver.h"
#include "media/IFileSender.h"

// The factories of the media transport's file receivers and senders. The
// sessions pass the library's (FileTransportFactory()); tests pass their own.
class IFileTransportFactory {
public:
    virtual IFileReceiver* CreateFileReceiverP2P(IFileReceiverNotify& notify, std::uint32_t channelId,
                                                 std::uint32_t peerUid) = 0;
    virtual IFileReceiver* CreateFileReceiverP2PTCP(IFileReceiverNotify& notify, std::uint32_t channelId,
                                                    std::uint32_t peerUid) = 0;
    virtual IFileReceiver* CreateFileReceiverUDP(IFileReceiverNotify& notify, std::uint32_t channelId,
                                                 const tagMCU_ITEM& mcu) = 0;
    virtual IFileReceiver* CreateFileReceiverTCP(IFileReceiverNotify& notify, std::uint32_t channelId,
                                                 const tagMCU_ITEM& mcu, const tagAVProxy& proxy) = 0;
    virtual IFileSender* CreateFileSenderUDP(IFileSenderNotify& notify, std::uint32_t channelId,
                                             const tagMCU_ITEM& mcu) = 0;
    virtual IFileSender* CreateFileSenderTCP(IFileSenderNotify& notify, std::uint32_t channelId, const tagMCU_ITEM& mcu,
                                             const tagAVProxy& proxy) = 0;

protected:
    ~IFileTransportFactory() = default;
};

// The media transport library's own factories.
IFileTransportFactory& FileTransportFactory();

class CFileChannelPeer : public IFileReceiverNotify {
public:
    explicit CFileChannelPeer(IFileTransportFactory& factory);
    virtual ~CFileChannelPeer();
    CFileChannelPeer(const CFileChannelPeer&) = delete;
    CFileChannelPeer& operator=(const CFileChannelPeer&) = delete;

    void OnFileReceiverData(const char* data, int len) override = 0;
    void OnFileReceiverConnected(std::uint32_t ip) override { m_answeredIp = ip; }

    // Stores both; peer uid 0: false and nothing else. Otherwise Connect,
    // and true whatever it gave.
    virtual bool Open(std::uint32_t channelId, std::uint32_t peerUid);
    virtual void Stop();
    virtual bool Connect();
    virtual void ReleaseReceiver();
    // Once a second: a timed-out receiver (or a wanted one the factory did
    // not give) is released and Reconnect follows.
    virtual void CheckReconnect();
    virtual void Reconnect() = 0;

    bool HasReceiver() const { return m_receiver != nullptr; }
    std::uint32_t GetAnsweredIp() const { return m_answeredIp.load(); }
    // The link runs over TCP (a proxy carries TCP only), as the connection
    // texts tell.
    bool IsUseTcp() const { return m_useTcp.load() || m_viaProxy.load(); }
    std::uint32_t GetTransportChannelID() const { return m_channelId.load(); }
    std::uint32_t GetPeerUid() const { return m_peerUid.load(); }

protected:
    // The direct connect: P2P TCP while useTcp, else P2P UDP.
    bool ConnectDirect();

    IFileTransportFactory& m_factory;
    IFileReceiver* m_receiver = nullptr;
    // A receiver was asked for and not released: a factory that gave
    // nothing counts as a failure at the next check.
    bool m_wanted = false;
    std::atomic<std::uint32_t> m_channelId{0};
    std::atomic<std::uint32_t> m_peerUid{0};
    std::atomic<std::uint32_t> m_answeredIp{0};
    std::atomic<bool> m_useTcp{true};
    std::atomic<bool> m_viaProxy{false};
};

class CFileChannelTransfer : public CFileChannelPeer {
public:
    explicit CFileChannelTransfer(IFileTransportFactory& factory) : CFileChannelPeer(factory) {}

    // The inherited Open (trying the direct way); p2pActive becomes its
    // result. A receive session that gets false asks for the relay at once.
    bool Open(std::uint32_t channelId, std::uint32_t peerUid) override;
    bool Connect() override;
    void ReleaseReceiver() override;
    void Reconnect() override;
    // The sender's relay announcement. No address at all, or the same relay
    // (each stored address among the three new ones, in any order, and the
    // same port) changes nothing: false, unless the direct way is over and
    // no link runs yet, which then starts there. Otherwise stored; true
    // when the direct way is over, and then the receiver moves there at
    // once.
    virtual bool SetSenderMCU(const tagMCU_ITEM& mcu);

    bool IsP2PActive() const { return m_p2pActive.load(); }
    tagMCU_ITEM GetSenderMCU() const;

protected:
    // The proxy the links go through (type 0: none).
    virtual tagAVProxy GetProxy() = 0;
    virtual int GetTransMode() = 0;
    // Asks the sender for its relay (the session's acknowledgement packet).
    virtual void RequestSenderMCU() = 0;

private:
    std::atomic<bool> m_p2pActive{true};
    std::atomic<std::uint32_t> m_senderIp0{0};
    std::atomic<std::uint32_t> m_senderIp1{0};
    std::atomic<std::uint32_t> m_senderIp2{0};
    std::atomic<std::uint16_t> m_senderPort{0};
};

class CFileChannelSender : public IFileSenderNotify {
public:
    explicit CFileChannelSender(IFileTransportFactory& factory);
    virtual ~CFileChannelSender();
    CFileChannelSender(const CFileChannelSender&) = delete;
    CFileChannelSender& operator=(const CFileChannelSender&) = delete;

    void OnFileSenderConnected(std::uint32_t ip) override { m_answeredIp = ip; }

    virtual bool Connect();
    virtual void Disconnect();
    virtual void CheckReconnect();
    // A sender object exists (not whether the relay answered).
    virtual bool IsConnected() { return m_sender != nullptr; }
    // The relay in use once it answered; zeros before.
    virtual tagMCU_ITEM GetMCU() const;

    // As the receiver's.
    bool IsUseTcp() const { return m_useTcp.load() || m_viaProxy.load(); }
    int GetMCUIndex() const { return m_mcuIndex; }

protected:
    virtual std::uint32_t GetChannelID() = 0;
    virtual int GetFirstMCU(tagMCU_ITEM& mcu) = 0;
    virtual int GetNextMCU(int index, tagMCU_ITEM& mcu) = 0;
    // The proxy the links go through (type 0: none).
    virtual tagAVProxy GetProxy() = 0;
    virtual int GetTransMode() = 0;

private:
    IFileTransportFactory& m_factory;
    IFileSender* m_sender = nullptr;
    bool m_wanted = false;
    int m_mcuIndex = -1;
    std::atomic<std::uint32_t> m_ip0{0};
    std::atomic<std::uint32_t> m_ip1{0};
    std::atomic<std::uint32_t> m_ip2{0};
    std::atomic<std::uint16_t> m_port{0};
    std::atomic<std::uint32_t> m_answeredIp{0};
    std::atomic<bool> m_useTcp{false};
    std::atomic<bool> m_viaProxy{false};
};

// The transports of the session's channels as the sessions make them: the
// proxy, the data transport mode and a sender's relay ring (the sending
// ring) come from the host; a receiver goes to the relay the sender names.
class CHostFileChannelTransfer : public CFileChannelTransfer {
public:
    CHostFileChannelTransfer(IDlgMsgNotify& host, IFileTransportFactory& factory)
        : CFileChannelTransfer(factory), m_host(host)
    {
    }

protected:
    tagAVProxy GetProxy() override { return HostMediaProxy(m_host); }
    int GetTransMode() override;

private:
    IDlgMsgNotify& m_host;
};

class CHostFileChannelSender : public CFileChannelSender {
public:
    CHostFileChannelSender(IDlgMsgNotify& host, IFileTransportFactory& factory)
        : CFileChannelSender(factory), m_host(host)
    {
    }

protected:
    int GetFirstMCU(tagMCU_ITEM& mcu) override;
    int GetNextMCU(int index, tagMCU_ITEM& mcu) override;
    tagAVProxy GetProxy() override { return HostMediaProxy(m_host); }
    int GetTransMode() override;

private:
    IDlgMsgNotify& m_host;
};
