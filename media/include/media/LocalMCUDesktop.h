#pragma once
// The local relay's desktop part: the registries of the process's desktop
// channels, of the sinks remote receivers open on them (UDP through the media
// socket, TCP through the manager's server with connection type 11), of the
// local UDP and peer-to-peer receivers and of the local UDP senders; it
// answers every desktop datagram and runs the sending pass of every UDP desktop
// endpoint (sinks, then senders, then receivers).
//
// Reading rules besides the codec's: a connect is served only where the
// peer-to-peer rule allows it (LocalMCUManager::MayServe); a datagram for an
// existing sink is accepted only from the address and port the sink was made
// for; connects for channels not held, answers for unknown receivers or
// tokens are dropped unanswered (and counted).
//
// Removing a channel releases the sinks made on it, at once; the sinks of
// other channels stay.
//
// Each table has its own recursive lock, held in dispatch while the found
// object handles the datagram; a sink is released only after its table's
// lock is.
//
// Threads: OnUdpClientNotifyReceivedFrame on the media socket's receive
// thread; OnTcpSessionNotifyValidate on the accepted connection's thread;
// DoCheck and DoSendData on the relay thread; registration and the creators
// from any thread; ReleaseConnections on the thread that releases the
// manager, after the relay thread has stopped.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "media/LiveInstance.h"

class ITcpSession;
class CDesktopChannel;
class CDesktopSink;
class CDesktopReceiver;
class CDesktopSender;
class CDesktopSenderUDP;
class CDesktopSenderTCP;
class CDesktopReceiverUDP;
class CDesktopReceiverP2P;
class CDesktopReceiverTCP;
class CDesktopReceiverP2PTCP;
class IDesktopSenderNotify;
class IDesktopReceiverNotify;
namespace kvmedia {
struct DesktopRelayTraits;
template <class Traits>
class CStreamRelayPart;
}  // namespace kvmedia

class CLocalMCUDesktop : public CLiveInstance<CLocalMCUDesktop> {
public:
    CLocalMCUDesktop();
    virtual ~CLocalMCUDesktop();

    void AddDesktopChannel(CDesktopChannel* channel);
    void RemoveDesktopChannel(std::uint32_t channelId);
    void AddDesktopSink(std::uint32_t sinkId, CDesktopSink* sink);
    // Takes the sink out of the table without releasing it.
    void RemoveDesktopSink(std::uint32_t sinkId);
    // Releases every sink that reports itself disconnected.
    void CheckDesktopSink();
    void ClearDesktopSink();
    // Releases every sink of the channel.
    void CloseDesktopSink(std::uint32_t channelId);
    void AddDesktopReceiver(CDesktopReceiver* receiver);
    void RemoveDesktopReceiver(std::uint32_t receiverId);
    // Releases and deletes the channels still registered.
    void ClearDesktopChannel();
    void ReleaseConnections();
    // Once a second.
    void DoCheck();
    // One sending pass of the relay thread; true when something was sent.
    bool DoSendData();

    // One desktop datagram without its media-type byte, with its source.
    void OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port);
    // A first frame of connection type 11; true keeps the connection.
    bool OnTcpSessionNotifyValidate(ITcpSession* session, std::uint32_t type, const void* data, int len);

    // Null when no desktop part exists or it holds no channel of that id. The
    // UDP sender is entered in the sender table under its token, the UDP and
    // peer-to-peer receivers in the receiver table; every receiver is
    // attached to its channel.
    static CDesktopSenderUDP* CreateDesktopSenderUDP(IDesktopSenderNotify& notify, std::uint32_t channelId);
    static void RemoveDesktopSenderUDP(std::uint32_t token);
    static CDesktopSenderTCP* CreateDesktopSenderTCP(IDesktopSenderNotify& notify, std::uint32_t channelId);
    static CDesktopReceiverUDP* CreateDesktopReceiverUDP(IDesktopReceiverNotify& notify, std::uint32_t channelId);
    static CDesktopReceiverP2P* CreateDesktopReceiverP2P(IDesktopReceiverNotify& notify, std::uint32_t channelId);
    static CDesktopReceiverTCP* CreateDesktopReceiverTCP(IDesktopReceiverNotify& notify, std::uint32_t channelId);
    static CDesktopReceiverP2PTCP* CreateDesktopReceiverP2PTCP(IDesktopReceiverNotify& notify, std::uint32_t channelId);

    // Observation for tests.
    std::size_t GetSinkCount();

private:
    template <class Receiver>
    Receiver* MakeReceiver(IDesktopReceiverNotify& notify, std::uint32_t channelId, bool enter);

    std::unique_ptr<kvmedia::CStreamRelayPart<kvmedia::DesktopRelayTraits>> m_part;
};
