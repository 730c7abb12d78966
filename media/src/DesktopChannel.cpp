/*
 * Passes the data of one desktop stream to the sinks and the optional receiver held in m_core, and
 * makes the channel known to the local relay. Sinks and receivers enter and leave through the add,
 * remove, attach and detach calls here. Connect and ReleaseConnections are a pair, and
 * m_registered records which of them still has work to do.
 */
#include "media/DesktopChannel.h"

#include "media/DesktopReceiver.h"
#include "media/DesktopSink.h"
#include "media/LocalMCUDesktop.h"

CDesktopChannel::CDesktopChannel(std::uint32_t id) : m_core(EMediaIdKind::DesktopChannel, id) {}

CDesktopChannel::CDesktopChannel(const CDesktopChannel& other) : m_core(other.m_core) {}

CDesktopChannel& CDesktopChannel::operator=(const CDesktopChannel& other)
{
    // A registered channel keeps the id the relay knows it by.
    if (this != &other && !m_registered.load())
        m_core = other.m_core;
    return *this;
}

CDesktopChannel::~CDesktopChannel()
{
    // Takes the channel out of the relay before m_core dies, since the relay was given a raw
    // pointer to this object.
    CDesktopChannel::ReleaseConnections();
}

void CDesktopChannel::Connect()
{
    // The relay is tested before the flag is touched: without a relay m_registered stays as it was
    // and a later Connect can still register. The exchange lets one caller through, so a repeated
    // Connect adds nothing.
    if (CLocalMCUDesktop* relay = CLocalMCUDesktop::Instance(); relay && !m_registered.exchange(true))
        relay->AddDesktopChannel(this);
    return;
}

void CDesktopChannel::ReleaseConnections()
{
    // A second release, such as the destructor's after an explicit one, ends here.
    if (!m_registered.exchange(false))
        return;
    if (CLocalMCUDesktop* relay = CLocalMCUDesktop::Instance())
        relay->RemoveDesktopChannel(m_core.Id());
}

bool CDesktopChannel::IsEmpty()
{
    return m_core.IsEmpty();
}

void CDesktopChannel::AddDesktopSink(std::uint32_t id, CDesktopSink* sink)
{
    m_core.Sinks().Add(id, sink);
}

void CDesktopChannel::RemoveDesktopSink(std::uint32_t id)
{
    m_core.Sinks().Remove(id);
}

void CDesktopChannel::OnDesktopChannelData(const void* data, int len)
{
    // The sinks come first, then the receiver; all get the same buffer, with no copy made here.
    m_core.Sinks().ForEach([&](CDesktopSink& sink) { sink.OnDesktopChannelData(data, len); });
    m_core.WithReceiver([&](CDesktopReceiver& receiver) { receiver.OnDesktopChannelData(data, len); });
}

std::uint32_t CDesktopChannel::GetDesktopChannelID()
{
    return m_core.Id();
}

std::uint32_t CDesktopChannel::GetDesktopSinkCount()
{
    return m_core.Sinks().Count();
}

bool CDesktopChannel::IsDirty()
{
    return m_core.IsDirty();
}

void CDesktopChannel::AttachToDesktopReceiver(CDesktopReceiver* receiver)
{
    m_core.Attach(receiver);
}

void CDesktopChannel::DetachToDesktopReceiver(CDesktopReceiver* receiver)
{
    m_core.Detach(receiver);
}

bool CDesktopChannel::HasDesktopReceiver()
{
    return m_core.HasReceiver();
}

// The attached receiver does not count: a viewer's upstream is small.
std::uint32_t CDesktopChannel::GetBufferingFrameCount()
{
    return m_core.Sinks().BufferingFrameCount();
}
