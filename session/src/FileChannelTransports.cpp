/*
 * Opens, watches and replaces the links of a file channel. Open or Connect asks the factory for a
 * transport object and sets m_wanted; CheckReconnect drops an object that reports a disconnect, or
 * notes that a wanted one is absent, and then has the next way tried. A receiver goes from direct
 * TCP to direct UDP to the relay given to SetSenderMCU, while a sender walks the relays that its
 * GetFirstMCU and GetNextMCU yield. The transport objects are held by raw pointer and let go
 * through ReleaseConnections.
 */
#include "FileChannelTransports.h"

#include "RelayWalk.h"

namespace {

class CLibraryFileTransportFactory : public IFileTransportFactory {
public:
    IFileReceiver* CreateFileReceiverP2P(IFileReceiverNotify& n, std::uint32_t c, std::uint32_t peer) override
    {
        return ::CreateFileReceiverP2P(n, c, peer);
    }
    IFileReceiver* CreateFileReceiverP2PTCP(IFileReceiverNotify& n, std::uint32_t c, std::uint32_t peer) override
    {
        return ::CreateFileReceiverP2PTCP(n, c, peer);
    }
    IFileReceiver* CreateFileReceiverUDP(IFileReceiverNotify& n, std::uint32_t c, const tagMCU_ITEM& m) override
    {
        return ::CreateFileReceiverUDP(n, c, m.ip0, m.ip1, m.ip2, m.port, 0, 0, 0, 0, false);
    }
    IFileReceiver* CreateFileReceiverTCP(IFileReceiverNotify& n, std::uint32_t c, const tagMCU_ITEM& m,
                                         const tagAVProxy& p) override
    {
        return ::CreateFileReceiverTCP(n, c, m.ip0, m.ip1, m.ip2, m.port, 0, 0, 0, 0, p.type, p.host.c_str(), p.port,
                                       p.user.c_str(), p.password.c_str());
    }
    IFileSender* CreateFileSenderUDP(IFileSenderNotify& n, std::uint32_t c, const tagMCU_ITEM& m) override
    {
        return ::CreateFileSenderUDP(n, c, m.ip0, m.ip1, m.ip2, m.port);
    }
    IFileSender* CreateFileSenderTCP(IFileSenderNotify& n, std::uint32_t c, const tagMCU_ITEM& m,
                                     const tagAVProxy& p) override
    {
        return ::CreateFileSenderTCP(n, c, m.ip0, m.ip1, m.ip2, m.port, p.type, p.host.c_str(), p.port, p.user.c_str(),
                                     p.password.c_str());
    }
};

}  // namespace

IFileTransportFactory& FileTransportFactory()
{
    static CLibraryFileTransportFactory factory;
    return factory;
}

// --- CFileChannelPeer ---

CFileChannelPeer::CFileChannelPeer(IFileTransportFactory& factory) : m_factory(factory) {}

CFileChannelPeer::~CFileChannelPeer()
{
    if (m_receiver)
        m_receiver->ReleaseConnections();
}

bool CFileChannelPeer::Open(std::uint32_t channelId, std::uint32_t peerUid)
{
    m_channelId = channelId;
    m_peerUid = peerUid;
    if (peerUid == 0)
        return false;
    // The result is ignored, since a missing receiver is retried by CheckReconnect through
    // m_wanted.
    Connect();
    return true;
}

bool CFileChannelPeer::ConnectDirect()
{
    if (!m_receiver) {
        m_receiver = m_useTcp ? m_factory.CreateFileReceiverP2PTCP(*this, m_channelId, m_peerUid)
                              : m_factory.CreateFileReceiverP2P(*this, m_channelId, m_peerUid);
        // Set even when the factory gave null, which is how CheckReconnect tells a failed attempt
        // from no attempt.
        m_wanted = true;
    }
    return m_receiver != nullptr;
}

bool CFileChannelPeer::Connect()
{
    return ConnectDirect();
}

void CFileChannelPeer::ReleaseReceiver()
{
    if (m_receiver)
        m_receiver->ReleaseConnections();
    m_receiver = nullptr;
    m_wanted = false;
}

void CFileChannelPeer::Stop()
{
    ReleaseReceiver();
}

void CFileChannelPeer::CheckReconnect()
{
    const bool broken = m_receiver ? m_receiver->IsDisconnected() : m_wanted;
    if (!broken)
        return;
    // Released here and not through ReleaseReceiver, because the override in CFileChannelTransfer
    // sets m_useTcp back to true: Reconnect would then see TCP after each failure and never leave
    // the direct way.
    if (m_receiver)
        m_receiver->ReleaseConnections();
    m_receiver = nullptr;
    m_wanted = false;
    Reconnect();
}

// --- CFileChannelTransfer ---

bool CFileChannelTransfer::Open(std::uint32_t channelId, std::uint32_t peerUid)
{
    // Set before the base Open, which calls the overridden Connect, and that reads the flag to
    // choose the direct way.
    m_p2pActive = true;
    const bool direct = CFileChannelPeer::Open(channelId, peerUid);
    m_p2pActive = direct;
    return direct;
}

bool CFileChannelTransfer::Connect()
{
    if (m_p2pActive)
        return ConnectDirect();
    // With no relay address m_wanted is not set, so the checks stay idle until SetSenderMCU brings
    // one.
    const tagMCU_ITEM mcu = GetSenderMCU();
    if (mcu.ip0 == 0 && mcu.ip1 == 0 && mcu.ip2 == 0)
        return false;
    if (m_receiver)
        return true;
    const tagAVProxy proxy = GetProxy();
    if (proxy.type != 0) {
        m_receiver = m_factory.CreateFileReceiverTCP(*this, m_channelId, mcu, proxy);
        m_viaProxy = true;
    } else {
        m_viaProxy = false;
        ApplyTransMode(m_useTcp, GetTransMode());
        m_receiver = m_useTcp ? m_factory.CreateFileReceiverTCP(*this, m_channelId, mcu, tagAVProxy{})
                              : m_factory.CreateFileReceiverUDP(*this, m_channelId, mcu);
    }
    m_wanted = true;
    return m_receiver != nullptr;
}

void CFileChannelTransfer::ReleaseReceiver()
{
    m_useTcp = true;
    CFileChannelPeer::ReleaseReceiver();
}

// Trace of a failing start: direct TCP fails, m_useTcp turns false and direct UDP is tried; that
// fails, m_p2pActive ends, m_useTcp is true again and the sender is asked for its relay. No link
// is made at that point, SetSenderMCU does it. Later failures on the relay flip m_useTcp, which
// Connect still passes through ApplyTransMode when there is no proxy.
void CFileChannelTransfer::Reconnect()
{
    if (m_p2pActive) {
        if (m_useTcp) {
            m_useTcp = false;
            Connect();
        } else {
            m_p2pActive = false;
            m_useTcp = true;
            RequestSenderMCU();
        }
        return;
    }
    m_useTcp = !m_useTcp;
    Connect();
}

tagMCU_ITEM CFileChannelTransfer::GetSenderMCU() const
{
    return tagMCU_ITEM{m_senderIp0.load(), m_senderIp1.load(), m_senderIp2.load(), m_senderPort.load()};
}

bool CFileChannelTransfer::SetSenderMCU(const tagMCU_ITEM& mcu)
{
    // No address is a relay not learnt yet: the link there stays.
    if (IsEmptyMCU(mcu))
        return false;
    if (SameRelay(GetSenderMCU(), mcu)) {
        // Announced while the direct way was still tried: the relay link
        // starts now.
        if (m_p2pActive || m_receiver || m_wanted)
            return false;
        Connect();
        return true;
    }
    // Stored even while the direct way runs, so a repeat of the same relay after it has failed
    // takes the branch above and connects.
    m_senderIp0 = mcu.ip0;
    m_senderIp1 = mcu.ip1;
    m_senderIp2 = mcu.ip2;
    m_senderPort = mcu.port;
    if (m_p2pActive)
        return false;
    // Releasing first is needed, since Connect keeps an existing receiver; it also puts m_useTcp
    // back to true for the new relay.
    ReleaseReceiver();
    Connect();
    return true;
}

// --- CFileChannelSender ---

CFileChannelSender::CFileChannelSender(IFileTransportFactory& factory) : m_factory(factory) {}

CFileChannelSender::~CFileChannelSender()
{
    if (m_sender)
        m_sender->ReleaseConnections();
}

bool CFileChannelSender::Connect()
{
    // -1 means no relay chosen, so Connect asks for the first one; any other index keeps the relay
    // already stored.
    if (m_mcuIndex == -1) {
        tagMCU_ITEM mcu;
        m_mcuIndex = GetFirstMCU(mcu);
        m_ip0 = mcu.ip0;
        m_ip1 = mcu.ip1;
        m_ip2 = mcu.ip2;
        m_port = mcu.port;
    }
    if (m_mcuIndex == -1)
        return false;
    if (m_sender)
        return true;
    const tagMCU_ITEM mcu{m_ip0.load(), m_ip1.load(), m_ip2.load(), m_port.load()};
    const tagAVProxy proxy = GetProxy();
    if (proxy.type != 0) {
        m_sender = m_factory.CreateFileSenderTCP(*this, GetChannelID(), mcu, proxy);
        m_viaProxy = true;
    } else {
        m_viaProxy = false;
        ApplyTransMode(m_useTcp, GetTransMode());
        m_sender = m_useTcp ? m_factory.CreateFileSenderTCP(*this, GetChannelID(), mcu, tagAVProxy{})
                            : m_factory.CreateFileSenderUDP(*this, GetChannelID(), mcu);
    }
    m_wanted = true;
    return m_sender != nullptr;
}

// The relay index and addresses are kept, so the next Connect returns to the same relay.
void CFileChannelSender::Disconnect()
{
    if (m_sender)
        m_sender->ReleaseConnections();
    m_sender = nullptr;
    m_wanted = false;
    m_answeredIp = 0;
}

void CFileChannelSender::CheckReconnect()
{
    const bool broken = m_sender ? m_sender->IsDisconnected() : m_wanted;
    if (!broken)
        return;
    if (m_sender)
        m_sender->ReleaseConnections();
    m_sender = nullptr;
    m_wanted = false;
    m_answeredIp = 0;
    // True means go on to the next relay; otherwise Connect retries the same one. An index of -1
    // from GetNextMCU makes Connect start over with GetFirstMCU.
    if (StepRelayWalk(m_useTcp, GetTransMode(), GetProxy().type)) {
        tagMCU_ITEM mcu;
        m_mcuIndex = GetNextMCU(m_mcuIndex, mcu);
        m_ip0 = mcu.ip0;
        m_ip1 = mcu.ip1;
        m_ip2 = mcu.ip2;
        m_port = mcu.port;
    }
    Connect();
}

tagMCU_ITEM CFileChannelSender::GetMCU() const
{
    if (m_answeredIp == 0)
        return tagMCU_ITEM{};
    return tagMCU_ITEM{m_ip0.load(), m_ip1.load(), m_ip2.load(), m_port.load()};
}

// --- the host's transports ---

int CHostFileChannelTransfer::GetTransMode()
{
    // Nothing is cached here, so a mode changed at the host counts from the next link made.
    return m_host.GetDataTransMode();
}

int CHostFileChannelSender::GetFirstMCU(tagMCU_ITEM& m)
{
    return m_host.GetFirstSendMCU(m.ip0, m.ip1, m.ip2, m.port);
}
int CHostFileChannelSender::GetNextMCU(int index, tagMCU_ITEM& m)
{
    return m_host.GetNextSendMCU(index, m.ip0, m.ip1, m.ip2, m.port);
}
int CHostFileChannelSender::GetTransMode()
{
    return m_host.GetDataTransMode();
}
