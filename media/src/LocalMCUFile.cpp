/*
 * Runs the file part of the local relay by handing each request to one CStreamRelayPart, whose
 * tables hold the file channels, sinks, receivers and senders. The manager's thread calls DoCheck
 * and DoSendData, while datagrams and TCP validations arrive from its sockets. Static factories
 * create senders and receivers for a channel id through the live instance and return null without
 * one. On release only the sinks are cleared, which sets this part apart from the desktop one.
 */
#include "media/LocalMCUFile.h"

#include "FileReceivers.h"
#include "FileRelayTraits.h"
#include "FileSenders.h"

using namespace kvmedia;

CLocalMCUFile::CLocalMCUFile() : CLiveInstance(this), m_part(std::make_unique<CStreamRelayPart<FileRelayTraits>>()) {}

CLocalMCUFile::~CLocalMCUFile() = default;

void CLocalMCUFile::AddFileChannel(CFileChannel* channel)
{
    m_part->tables.AddChannel(channel);
}

void CLocalMCUFile::RemoveFileChannel(std::uint32_t channelId)
{
    m_part->tables.RemoveChannel(channelId);
}

void CLocalMCUFile::AddFileSink(std::uint32_t sinkId, CFileSink* sink)
{
    m_part->tables.AddSink(sinkId, sink);
}

void CLocalMCUFile::RemoveFileSink(std::uint32_t sinkId)
{
    // Called with the sink id that was given to AddFileSink, not with a receiver or channel id.
    m_part->tables.RemoveSink(sinkId);
}

void CLocalMCUFile::CheckFileSink()
{
    m_part->tables.CheckSinks();
}

void CLocalMCUFile::ClearFileSink()
{
    m_part->tables.ClearSinks();
}

void CLocalMCUFile::CloseFileSink(std::uint32_t channelId)
{
    m_part->tables.CloseSinks(channelId);
}

void CLocalMCUFile::AddFileReceiver(CFileReceiver* receiver)
{
    m_part->tables.AddReceiver(receiver);
}

void CLocalMCUFile::RemoveFileReceiver(std::uint32_t receiverId)
{
    m_part->tables.RemoveReceiver(receiverId);
}

void CLocalMCUFile::DoCheck()
{
    CheckFileSink();
}

bool CLocalMCUFile::DoSendData()
{
    // Reports whether the pass sent anything; the manager waits only when the video, whiteboard,
    // desktop and file parts all report false.
    return m_part->tables.SendingPass();
}

std::size_t CLocalMCUFile::GetSinkCount()
{
    return m_part->tables.SinkCount();
}

void CLocalMCUFile::OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port)
{
    // data starts behind the media type byte, which the manager used to choose this part.
    m_part->OnDatagram(data, len, ip, port);
}

bool CLocalMCUFile::OnTcpSessionNotifyValidate(ITcpSession* session, std::uint32_t type, const void* data, int len)
{
    // Reached only for MCU_TCP_FILE_RECEIVER sessions whose host the manager has let through.
    return m_part->OnValidate(session, type, data, len);
}

// File channels stay with their owners.
void CLocalMCUFile::ReleaseConnections()
{
    ClearFileSink();
}

CFileSenderUDP* CLocalMCUFile::CreateFileSenderUDP(IFileSenderNotify& notify, std::uint32_t channelId)
{
    CLocalMCUFile* self = Instance();
    // Two failures end in the same null: no live relay, or no sender from MakeSender, which
    // includes a failed allocation in the callback.
    CFileSenderUDP* sender =
        self ? self->m_part->tables.MakeSender(
                   channelId, [&](CFileChannel& channel) { return new (std::nothrow) CFileSenderUDP(channel, notify); })
             : nullptr;
    // The token is the key for later datagrams and for RemoveFileSenderUDP, so the sender has to
    // be entered before the caller gets it.
    if (sender)
        self->m_part->tables.AddSender(sender->GetToken(), sender);
    return sender;
}

void CLocalMCUFile::RemoveFileSenderUDP(std::uint32_t token)
{
    // The relay may already be gone when an owner drops its sender; then there is nothing to
    // remove.
    if (CLocalMCUFile* self = Instance())
        self->m_part->tables.RemoveSender(token);
}

CFileSenderTCP* CLocalMCUFile::CreateFileSenderTCP(IFileSenderNotify& notify, std::uint32_t channelId)
{
    CLocalMCUFile* self = Instance();
    return self ? self->m_part->tables.MakeSender(
                      channelId,
                      [&](CFileChannel& channel) { return new (std::nothrow) CFileSenderTCP(channel, notify); })
                : nullptr;
}

// Builds any of the four receiver classes on the channel with the given id. The callback runs only
// when the part supplies a channel, which it passes by reference.
template <class Receiver>
Receiver* CLocalMCUFile::MakeReceiver(IFileReceiverNotify& notify, std::uint32_t channelId, bool enter)
{
    return m_part->MakeReceiver(channelId, enter, [&](CFileChannel& channel) {
        auto* receiver = new (std::nothrow) Receiver(notify, channel);
        // A failed nothrow allocation skips Attach and is passed on as null.
        if (receiver)
            receiver->Attach();
        return receiver;
    });
}

CFileReceiverUDP* CLocalMCUFile::CreateFileReceiverUDP(IFileReceiverNotify& notify, std::uint32_t channelId)
{
    CLocalMCUFile* self = Instance();
    // UDP and P2P receivers are made with enter set, the two TCP kinds with it cleared.
    return self ? self->MakeReceiver<CFileReceiverUDP>(notify, channelId, true) : nullptr;
}

CFileReceiverP2P* CLocalMCUFile::CreateFileReceiverP2P(IFileReceiverNotify& notify, std::uint32_t channelId)
{
    CLocalMCUFile* self = Instance();
    return self ? self->MakeReceiver<CFileReceiverP2P>(notify, channelId, true) : nullptr;
}

CFileReceiverTCP* CLocalMCUFile::CreateFileReceiverTCP(IFileReceiverNotify& notify, std::uint32_t channelId)
{
    CLocalMCUFile* self = Instance();
    return self ? self->MakeReceiver<CFileReceiverTCP>(notify, channelId, false) : nullptr;
}

CFileReceiverP2PTCP* CLocalMCUFile::CreateFileReceiverP2PTCP(IFileReceiverNotify& notify, std::uint32_t channelId)
{
    CLocalMCUFile* self = Instance();
    return self ? self->MakeReceiver<CFileReceiverP2PTCP>(notify, channelId, false) : nullptr;
}
