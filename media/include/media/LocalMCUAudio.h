#pragma once
// The local relay's audio part: the registries of the process's audio
// channels, of the sinks remote receivers open on them, and of the local
// receivers and UDP senders that listen through the media socket; it answers
// every audio datagram that reaches the socket.
//
// Reading rules besides the codec's: a datagram for an existing sink is
// accepted only from the address and port the sink was made for; connects
// for channels not held, answers for unknown receivers or tokens are dropped
// unanswered (and counted).
//
// Each table has its own lock, held in dispatch while the found object
// handles the datagram; a sink is released only after its table's lock is.
// The locks are recursive: a channel's ReleaseConnections calls back into
// RemoveAudioChannel while ClearAudioChannel holds the channel lock.
//
// Threads: OnUdpClientNotifyReceivedFrame on the media socket's receive
// thread; DoCheck on the relay thread; registration from any thread;
// ReleaseConnections on the thread that releases the manager, after the
// relay thread has stopped.
#include <cstdint>
#include <memory>

#include "media/LiveInstance.h"

class CAudioChannel;
namespace kvmedia {
struct AudioRelayTraits;
template <class Traits>
class CRelayTables;
}  // namespace kvmedia
class CAudioSinkUDP;
class CAudioReceiver;
class CAudioSender;
class CAudioSenderUDP;
class CAudioSenderTCP;
class IAudioSenderNotify;

class CLocalMCUAudio : public CLiveInstance<CLocalMCUAudio> {
public:
    CLocalMCUAudio();
    virtual ~CLocalMCUAudio();

    virtual bool Connect() { return true; }
    virtual void AddAudioChannel(CAudioChannel* channel);
    // Also closes the channel's sinks.
    virtual void RemoveAudioChannel(std::uint32_t channelId);
    virtual void ClearAudioChannel();
    virtual void AddAudioSink(std::uint32_t sinkId, CAudioSinkUDP* sink);
    // Takes the sink out of the table without releasing it.
    virtual void RemoveAudioSink(std::uint32_t sinkId);
    // Releases every sink that reports itself disconnected.
    virtual void CheckAudioSink();
    virtual void ClearAudioSink();
    // Releases every sink of the channel.
    virtual void CloseAudioSink(std::uint32_t channelId);
    virtual void AddAudioReceiver(CAudioReceiver* receiver);
    virtual void RemoveAudioReceiver(std::uint32_t receiverId);
    virtual void ReleaseConnections();
    // Once a second.
    virtual void DoCheck();

    // Null when no audio part exists or it holds no channel of that id. The
    // UDP sender is entered in the sender table under its token.
    static CAudioSenderUDP* CreateAudioSenderUDP(IAudioSenderNotify& notify, std::uint32_t channelId);
    static void RemoveAudioSenderUDP(std::uint32_t token);
    static CAudioSenderTCP* CreateAudioSenderTCP(IAudioSenderNotify& notify, std::uint32_t channelId);

    // One audio datagram without its media-type byte, with its source.
    void OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port);

    // Observation for tests.
    std::size_t GetSinkCount();

private:
    std::unique_ptr<kvmedia::CRelayTables<kvmedia::AudioRelayTraits>> m_tables;
};
