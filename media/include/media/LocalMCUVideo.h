#pragma once
// The local relay's video part: the twin of the audio part over video
// channels, sinks, receivers and UDP senders, plus the sending pass that pumps
// its sinks' and senders' frame queues into their reliable sessions.
//
// Reading rules besides the codec's: a datagram for an existing sink is
// accepted only from the address and port the sink was made for; connects
// for channels not held, answers for unknown receivers or tokens are dropped
// unanswered (and counted).
//
// Each table has its own lock, held in dispatch while the found object
// handles the datagram; a sink is released only after its table's lock is.
// The locks are recursive: a channel's ReleaseConnections calls back into
// RemoveVideoChannel while ClearVideoChannel holds the channel lock.
//
// Threads: OnUdpClientNotifyReceivedFrame on the media socket's receive
// thread; DoCheck and DoSendData on the relay thread; registration from any thread;
// ReleaseConnections on the thread that releases the manager, after the
// relay thread has stopped.
#include <cstdint>
#include <memory>

#include "media/LiveInstance.h"

class CVideoChannel;
namespace kvmedia {
struct VideoRelayTraits;
template <class Traits>
class CRelayTables;
}  // namespace kvmedia
class CVideoSinkUDP;
class CVideoReceiver;
class CVideoSender;
class CVideoSenderUDP;
class CVideoSenderTCP;
class IVideoSenderNotify;

class CLocalMCUVideo : public CLiveInstance<CLocalMCUVideo> {
public:
    CLocalMCUVideo();
    virtual ~CLocalMCUVideo();

    virtual void AddVideoChannel(CVideoChannel* channel);
    // Also closes the channel's sinks.
    virtual void RemoveVideoChannel(std::uint32_t channelId);
    virtual void ClearVideoChannel();
    virtual void AddVideoSink(std::uint32_t sinkId, CVideoSinkUDP* sink);
    // Takes the sink out of the table without releasing it.
    virtual void RemoveVideoSink(std::uint32_t sinkId);
    // Releases every sink that reports itself disconnected.
    virtual void CheckVideoSink();
    virtual void ClearVideoSink();
    // Releases every sink of the channel.
    virtual void CloseVideoSink(std::uint32_t channelId);
    virtual void AddVideoReceiver(CVideoReceiver* receiver);
    virtual void RemoveVideoReceiver(std::uint32_t receiverId);
    virtual void ReleaseConnections();
    // Once a second.
    virtual void DoCheck();
    // One sending pass of the relay thread; true when something was sent.
    bool DoSendData();

    // Null when no video part exists or it holds no channel of that id. The
    // UDP sender is entered in the sender table under its token.
    static CVideoSenderUDP* CreateVideoSenderUDP(IVideoSenderNotify& notify, std::uint32_t channelId);
    static void RemoveVideoSenderUDP(std::uint32_t token);
    static CVideoSenderTCP* CreateVideoSenderTCP(IVideoSenderNotify& notify, std::uint32_t channelId);

    // One video datagram without its media-type byte, with its source.
    void OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port);

    // Observation for tests.
    std::size_t GetSinkCount();

private:
    std::unique_ptr<kvmedia::CRelayTables<kvmedia::VideoRelayTraits>> m_tables;
};
