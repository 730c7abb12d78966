/*
 * Runs the desktop part of the local relay as a front for one CStreamRelayPart, which holds the
 * tables of channels, sinks, receivers and senders and reads both datagrams and TCP validations.
 * The manager drives it: DoCheck sweeps the sinks, DoSendData makes a sending pass, and network
 * events are passed straight on. Static factories build senders and receivers on a registered
 * channel and give null when no relay instance is live. UDP senders are entered in the tables by
 * token and have to be removed by the same token.
 */
#include "media/LocalMCUDesktop.h"

#include "DesktopReceivers.h"
#include "DesktopRelayTraits.h"
#include "DesktopSenders.h"

using namespace kvmedia;

CLocalMCUDesktop::CLocalMCUDesktop()
    : CLiveInstance(this), m_part(std::make_unique<CStreamRelayPart<DesktopRelayTraits>>())
{
}

CLocalMCUDesktop::~CLocalMCUDesktop() = default;

void CLocalMCUDesktop::AddDesktopChannel(CDesktopChannel* channel)
{
    m_part->tables.AddChannel(channel);
}

void CLocalMCUDesktop::RemoveDesktopChannel(std::uint32_t channelId)
{
    m_part->tables.RemoveChannel(channelId);
}

void CLocalMCUDesktop::AddDesktopSink(std::uint32_t sinkId, CDesktopSink* sink)
{
    m_part->tables.AddSink(sinkId, sink);
}

void CLocalMCUDesktop::RemoveDesktopSink(std::uint32_t sinkId)
{
    m_part->tables.RemoveSink(sinkId);
}

void CLocalMCUDesktop::CheckDesktopSink()
{
    m_part->tables.CheckSinks();
}

void CLocalMCUDesktop::ClearDesktopSink()
{
    m_part->tables.ClearSinks();
}

void CLocalMCUDesktop::CloseDesktopSink(std::uint32_t channelId)
{
    m_part->tables.CloseSinks(channelId);
}

void CLocalMCUDesktop::AddDesktopReceiver(CDesktopReceiver* receiver)
{
    m_part->tables.AddReceiver(receiver);
}

void CLocalMCUDesktop::RemoveDesktopReceiver(std::uint32_t receiverId)
{
    m_part->tables.RemoveReceiver(receiverId);
}

void CLocalMCUDesktop::DoCheck()
{
    CheckDesktopSink();
}

bool CLocalMCUDesktop::DoSendData()
{
    // The result steers the manager's thread: true makes it start another round at once, false
    // from all parts lets it wait.
    return m_part->tables.SendingPass();
}

std::size_t CLocalMCUDesktop::GetSinkCount()
{
    return m_part->tables.SinkCount();
}

void CLocalMCUDesktop::OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port)
{
    // The media type byte is already gone when the manager calls this.
    m_part->OnDatagram(data, len, ip, port);
}

bool CLocalMCUDesktop::OnTcpSessionNotifyValidate(ITcpSession* session, std::uint32_t type, const void* data, int len)
{
    // The manager sends only sessions of type MCU_TCP_DESKTOP_RECEIVER here, and only after
    // MayServeTcp has accepted the remote host.
    return m_part->OnValidate(session, type, data, len);
}

// Channels still registered belong to the relay now.
void CLocalMCUDesktop::ReleaseConnections()
{
    // Sinks are cleared while their channels are still registered; the reverse order would leave
    // sinks in the table whose channels are gone.
    ClearDesktopSink();
    ClearDesktopChannel();
}

void CLocalMCUDesktop::ClearDesktopChannel()
{
    m_part->tables.ClearChannels();
}

CDesktopSenderUDP* CLocalMCUDesktop::CreateDesktopSenderUDP(IDesktopSenderNotify& notify, std::uint32_t channelId)
{
    CLocalMCUDesktop* self = Instance();
    CDesktopSenderUDP* sender =
        self ? self->m_part->tables.MakeSender(
                   channelId,
                   [&](CDesktopChannel& channel) { return new (std::nothrow) CDesktopSenderUDP(channel, notify); })
             : nullptr;
    // Without this entry, datagrams addressed to the token would find no sender. self cannot be
    // null here, because sender is set only through it.
    if (sender)
        self->m_part->tables.AddSender(sender->GetToken(), sender);
    return sender;
}

void CLocalMCUDesktop::RemoveDesktopSenderUDP(std::uint32_t token)
{
    if (CLocalMCUDesktop* self = Instance())
        self->m_part->tables.RemoveSender(token);
}

CDesktopSenderTCP* CLocalMCUDesktop::CreateDesktopSenderTCP(IDesktopSenderNotify& notify, std::uint32_t channelId)
{
    CLocalMCUDesktop* self = Instance();
    // The TCP sender is returned without an AddSender call, so there is no matching remove
    // function for it.
    return self ? self->m_part->tables.MakeSender(
                      channelId,
                      [&](CDesktopChannel& channel) { return new (std::nothrow) CDesktopSenderTCP(channel, notify); })
                : nullptr;
}

// Shared body of the four receiver factories below; they differ only in the class they build and
// in the enter flag.
template <class Receiver>
Receiver* CLocalMCUDesktop::MakeReceiver(IDesktopReceiverNotify& notify, std::uint32_t channelId, bool enter)
{
    return m_part->MakeReceiver(channelId, enter, [&](CDesktopChannel& channel) {
        auto* receiver = new (std::nothrow) Receiver(notify, channel);
        // Attach runs only on a fully built receiver; if the allocation fails, the null goes back
        // through MakeReceiver to the caller.
        if (receiver)
            receiver->Attach();
        return receiver;
    });
}

CDesktopReceiverUDP* CLocalMCUDesktop::CreateDesktopReceiverUDP(IDesktopReceiverNotify& notify, std::uint32_t channelId)
{
    CLocalMCUDesktop* self = Instance();
    // Both datagram receivers, this one and the P2P one, pass true for enter.
    return self ? self->MakeReceiver<CDesktopReceiverUDP>(notify, channelId, true) : nullptr;
}

CDesktopReceiverP2P* CLocalMCUDesktop::CreateDesktopReceiverP2P(IDesktopReceiverNotify& notify, std::uint32_t channelId)
{
    CLocalMCUDesktop* self = Instance();
    return self ? self->MakeReceiver<CDesktopReceiverP2P>(notify, channelId, true) : nullptr;
}

CDesktopReceiverTCP* CLocalMCUDesktop::CreateDesktopReceiverTCP(IDesktopReceiverNotify& notify, std::uint32_t channelId)
{
    CLocalMCUDesktop* self = Instance();
    // Both TCP receivers pass false for enter, the one point besides the class where they part
    // from the datagram ones.
    return self ? self->MakeReceiver<CDesktopReceiverTCP>(notify, channelId, false) : nullptr;
}

CDesktopReceiverP2PTCP* CLocalMCUDesktop::CreateDesktopReceiverP2PTCP(IDesktopReceiverNotify& notify,
                                                                      std::uint32_t channelId)
{
    CLocalMCUDesktop* self = Instance();
    return self ? self->MakeReceiver<CDesktopReceiverP2PTCP>(notify, channelId, false) : nullptr;
}
