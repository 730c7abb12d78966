/*
 * Hands the data of one file stream to the sinks and the optional receiver in m_core, and
 * registers the channel with the local relay. It works like CDesktopChannel, except that Connect
 * reports a result and the buffering count also looks at the receiver. m_registered pairs each
 * registration with one removal.
 */
#include "media/FileChannel.h"

#include "media/FileReceiver.h"
#include "media/FileSink.h"
#include "media/LocalMCUFile.h"

CFileChannel::CFileChannel(std::uint32_t id) : m_core(EMediaIdKind::FileChannel, id) {}

CFileChannel::CFileChannel(const CFileChannel& other) : m_core(other.m_core) {}

CFileChannel& CFileChannel::operator=(const CFileChannel& other)
{
    // A registered channel keeps the id the relay knows it by.
    if (this != &other && !m_registered.load())
        m_core = other.m_core;
    return *this;
}

CFileChannel::~CFileChannel()
{
    // Has to run while m_core is alive, because the removal reads the id from it.
    CFileChannel::ReleaseConnections();
}

bool CFileChannel::Connect()
{
    // With no relay the exchange is skipped and the flag keeps its value, so Connect can be tried
    // again later. With one, a second call finds the flag set and does not add the channel twice.
    if (CLocalMCUFile* relay = CLocalMCUFile::Instance(); relay && !m_registered.exchange(true))
        relay->AddFileChannel(this);
    // True also when there is no relay or the channel was registered before, so it does not prove
    // a registration.
    return true;
}

void CFileChannel::ReleaseConnections()
{
    if (!m_registered.exchange(false))
        return;
    // The relay may be gone by now; the flag is cleared all the same.
    if (CLocalMCUFile* relay = CLocalMCUFile::Instance())
        relay->RemoveFileChannel(m_core.Id());
}

bool CFileChannel::IsEmpty()
{
    return m_core.IsEmpty();
}

void CFileChannel::AddFileSink(std::uint32_t id, CFileSink* sink)
{
    m_core.Sinks().Add(id, sink);
}

void CFileChannel::RemoveFileSink(std::uint32_t id)
{
    m_core.Sinks().Remove(id);
}

void CFileChannel::OnFileChannelData(const void* data, int len)
{
    m_core.Sinks().ForEach([&](CFileSink& sink) { sink.OnFileChannelData(data, len); });
    m_core.WithReceiver([&](CFileReceiver& receiver) { receiver.OnFileChannelData(data, len); });
}

std::uint32_t CFileChannel::GetFileChannelID()
{
    return m_core.Id();
}

std::uint32_t CFileChannel::GetFileSinkCount()
{
    return m_core.Sinks().Count();
}

bool CFileChannel::IsDirty()
{
    return m_core.IsDirty();
}

void CFileChannel::AttachFileReceiver(CFileReceiver* receiver)
{
    m_core.Attach(receiver);
}

void CFileChannel::DetachFileReceiver(CFileReceiver* receiver)
{
    m_core.Detach(receiver);
}

bool CFileChannel::HasFileReceiver()
{
    return m_core.HasReceiver();
}

std::uint32_t CFileChannel::GetBufferingFrameCount()
{
    // The lambda lets the core ask the receiver for its queue too, so file data still waiting to
    // go upstream is not overlooked.
    return m_core.BufferingFrameCount([](CFileReceiver& receiver) { return receiver.GetBufferingFrameCount(); });
}
