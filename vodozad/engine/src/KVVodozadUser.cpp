/*
 * Holds what the engine knows of one other member: its media channels, keyed by channel index, and
 * its whiteboard and desktop calls. Every channel operation takes m_channelLock and hands out a
 * copy, so no caller keeps a reference into the map after the lock is gone. The two call pointers
 * are not covered by that lock. The engine creates a call when the member invites it and releases
 * it when the board or desktop closes or the member leaves.
 */
#include "vodozad/KVVodozadUser.h"

KVVodozadUser::KVVodozadUser(CVodozadImpl& engine, std::uint32_t uid) : m_engine(engine), m_uid(uid) {}

KVVodozadUser::~KVVodozadUser() = default;

void KVVodozadUser::SetAudioAddress(std::uint32_t channelindex, const tagVodozadRelay& relay)
{
    std::lock_guard<std::mutex> guard(m_channelLock);
    auto it = m_channels.find(channelindex);
    if (it == m_channels.end())
        return;
    // A relay change alters channels already announced; an unknown index is ignored instead of
    // creating a half-filled record.
    it->second.audiomcuip0 = relay.ip0;
    it->second.audiomcuip1 = relay.ip1;
    it->second.audiomcuip2 = relay.ip2;
    it->second.audiomcuport = relay.port;
}

void KVVodozadUser::SetVideoAddress(std::uint32_t channelindex, const tagVodozadRelay& relay)
{
    std::lock_guard<std::mutex> guard(m_channelLock);
    auto it = m_channels.find(channelindex);
    if (it == m_channels.end())
        return;
    it->second.videomcuip0 = relay.ip0;
    it->second.videomcuip1 = relay.ip1;
    it->second.videomcuip2 = relay.ip2;
    it->second.videomcuport = relay.port;
}

void KVVodozadUser::SetWBAddress(const tagVodozadRelay& relay)
{
    // The address is not stored here, so one that arrives while no call exists is dropped.
    if (m_wbCall)
        m_wbCall->SetAddress(relay);
}

void KVVodozadUser::SetDesktopAddress(const tagVodozadRelay& relay)
{
    if (m_desktopCall)
        m_desktopCall->SetAddress(relay);
}

std::optional<tagMemberRunItem> KVVodozadUser::SetChannelPosition(std::uint32_t channelindex, std::uint8_t scrnindex,
                                                                  std::uint8_t wndindex)
{
    std::lock_guard<std::mutex> guard(m_channelLock);
    auto it = m_channels.find(channelindex);
    if (it == m_channels.end())
        return std::nullopt;
    it->second.scrnindex = scrnindex;
    it->second.wndindex = wndindex;
    // The copy is taken under the lock and already carries the new position.
    return it->second;
}

bool KVVodozadUser::UpdateChannel(const tagMemberRunItem& item)
{
    std::lock_guard<std::mutex> guard(m_channelLock);
    auto it = m_channels.find(item.channelindex);
    // Replacing a known index is allowed even when the table is full; the limit holds back new
    // indexes alone. With kMaxChannels entries stored, an update of one of them returns true and a
    // further index returns false.
    if (it != m_channels.end()) {
        it->second = item;
        return true;
    }
    if (m_channels.size() >= kMaxChannels)
        return false;
    m_channels.emplace(item.channelindex, item);
    return true;
}

std::optional<tagMemberRunItem> KVVodozadUser::FindChannel(std::uint32_t channelindex) const
{
    std::lock_guard<std::mutex> guard(m_channelLock);
    auto it = m_channels.find(channelindex);
    if (it == m_channels.end())
        return std::nullopt;
    return it->second;
}

void KVVodozadUser::RemoveChannel(std::uint32_t channelindex)
{
    std::lock_guard<std::mutex> guard(m_channelLock);
    m_channels.erase(channelindex);
}

std::size_t KVVodozadUser::ChannelCount() const
{
    std::lock_guard<std::mutex> guard(m_channelLock);
    return m_channels.size();
}

std::optional<std::string> KVVodozadUser::GetChannelNATIP(std::uint32_t channelindex) const
{
    std::lock_guard<std::mutex> guard(m_channelLock);
    auto it = m_channels.find(channelindex);
    if (it == m_channels.end())
        return std::nullopt;
    return it->second.natip;
}

IVodozadCall* KVVodozadUser::CreateWBCall(IVodozadChannelFactory& factory)
{
    // An existing call is left untouched and null is returned, so the engine, which starts only
    // what it gets back, cannot start one twice. The record keeps ownership of the returned
    // pointer.
    if (m_wbCall)
        return nullptr;
    m_wbCall = factory.CreateWBCall(m_engine, *this);
    return m_wbCall.get();
}

IVodozadCall* KVVodozadUser::CreateDesktopCall(IVodozadChannelFactory& factory, const char* data, std::uint32_t length)
{
    if (m_desktopCall)
        return nullptr;
    m_desktopCall = factory.CreateDesktopCall(m_engine, *this, data, length);
    return m_desktopCall.get();
}

void KVVodozadUser::ReleaseWBCall()
{
    // The pointer goes first: a callback of the call that is ending finds no
    // call any more.
    std::unique_ptr<IVodozadCall> call = std::move(m_wbCall);
}

void KVVodozadUser::ReleaseDesktopCall()
{
    std::unique_ptr<IVodozadCall> call = std::move(m_desktopCall);
}

void KVVodozadUser::ReleaseCalls()
{
    ReleaseWBCall();
    ReleaseDesktopCall();
}
