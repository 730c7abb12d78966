#pragma once
// The local relay's file part: the registries of the process's file
// channels, of the sinks remote receivers open on them (UDP through the media
// socket, TCP through the manager's server with connection type 13), of the
// local UDP and peer-to-peer receivers and of the local UDP senders; it
// answers every file datagram and runs the sending pass of every UDP file
// endpoint (sinks, then receivers, then senders).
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
class CFileChannel;
class CFileSink;
class CFileReceiver;
class CFileSender;
class CFileSenderUDP;
class CFileSenderTCP;
class CFileReceiverUDP;
class CFileReceiverP2P;
class CFileReceiverTCP;
class CFileReceiverP2PTCP;
class IFileSenderNotify;
class IFileReceiverNotify;
namespace kvmedia {
struct FileRelayTraits;
template <class Traits>
class CStreamRelayPart;
}  // namespace kvmedia

class CLocalMCUFile : public CLiveInstance<CLocalMCUFile> {
public:
    CLocalMCUFile();
    virtual ~CLocalMCUFile();

    virtual void AddFileChannel(CFileChannel* channel);
    virtual void RemoveFileChannel(std::uint32_t channelId);
    virtual void AddFileSink(std::uint32_t sinkId, CFileSink* sink);
    // Takes the sink out of the table without releasing it.
    virtual void RemoveFileSink(std::uint32_t sinkId);
    // Releases every sink that reports itself disconnected.
    virtual void CheckFileSink();
    virtual void ClearFileSink();
    // Releases every sink of the channel.
    virtual void CloseFileSink(std::uint32_t channelId);
    virtual void AddFileReceiver(CFileReceiver* receiver);
    virtual void RemoveFileReceiver(std::uint32_t receiverId);
    virtual void ReleaseConnections();
    // Once a second.
    virtual void DoCheck();
    // One sending pass of the relay thread; true when something was sent.
    virtual bool DoSendData();

    // One file datagram without its media-type byte, with its source.
    void OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port);
    // A first frame of connection type 13; true keeps the connection.
    bool OnTcpSessionNotifyValidate(ITcpSession* session, std::uint32_t type, const void* data, int len);

    // Null when no file part exists or it holds no channel of that id. The
    // UDP sender is entered in the sender table under its token, the UDP and
    // peer-to-peer receivers in the receiver table; every receiver is
    // attached to its channel.
    static CFileSenderUDP* CreateFileSenderUDP(IFileSenderNotify& notify, std::uint32_t channelId);
    static void RemoveFileSenderUDP(std::uint32_t token);
    static CFileSenderTCP* CreateFileSenderTCP(IFileSenderNotify& notify, std::uint32_t channelId);
    static CFileReceiverUDP* CreateFileReceiverUDP(IFileReceiverNotify& notify, std::uint32_t channelId);
    static CFileReceiverP2P* CreateFileReceiverP2P(IFileReceiverNotify& notify, std::uint32_t channelId);
    static CFileReceiverTCP* CreateFileReceiverTCP(IFileReceiverNotify& notify, std::uint32_t channelId);
    static CFileReceiverP2PTCP* CreateFileReceiverP2PTCP(IFileReceiverNotify& notify, std::uint32_t channelId);

    // Observation for tests.
    std::size_t GetSinkCount();

private:
    template <class Receiver>
    Receiver* MakeReceiver(IFileReceiverNotify& notify, std::uint32_t channelId, bool enter);

    std::unique_ptr<kvmedia::CStreamRelayPart<kvmedia::FileRelayTraits>> m_part;
};
