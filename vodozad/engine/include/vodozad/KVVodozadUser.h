#pragma once
// The engine's record of one other member present in the room: its roles as
// this client knows them, its announced channels and this client's two
// calls towards it (its whiteboard and its shared desktop).
//
// Threads: roles and calls on the user-interface thread. The channel table
// is read by the media threads too (a call asks for the member's public
// address) and has a lock of its own; a thread keeps the record alive by
// holding it (the engine hands out shared pointers).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "interfaces/VodozadRecords.h"
#include "vodozad/IVodozadChannels.h"

class KVVodozadUser {
public:
    // No member announces more: a capture channel per device and the
    // media-file channel; a longer list is a peer's fault and is refused.
    static constexpr std::size_t kMaxChannels = 32;

    KVVodozadUser(CVodozadImpl& engine, std::uint32_t uid);
    virtual ~KVVodozadUser();
    KVVodozadUser(const KVVodozadUser&) = delete;
    KVVodozadUser& operator=(const KVVodozadUser&) = delete;

    // Nothing when the channel was never announced.
    virtual void SetAudioAddress(std::uint32_t channelindex, const tagVodozadRelay& relay);
    virtual void SetVideoAddress(std::uint32_t channelindex, const tagVodozadRelay& relay);
    // Nothing without a call.
    virtual void SetWBAddress(const tagVodozadRelay& relay);
    virtual void SetDesktopAddress(const tagVodozadRelay& relay);
    // The stored record afterwards, or nothing.
    virtual std::optional<tagMemberRunItem> SetChannelPosition(std::uint32_t channelindex, std::uint8_t scrnindex,
                                                               std::uint8_t wndindex);

    std::uint32_t GetUID() const { return m_uid; }
    // Replaces the channel of that index or adds it; false (nothing kept)
    // for a new index beyond kMaxChannels.
    bool UpdateChannel(const tagMemberRunItem& item);
    std::optional<tagMemberRunItem> FindChannel(std::uint32_t channelindex) const;
    void RemoveChannel(std::uint32_t channelindex);
    std::size_t ChannelCount() const;
    // The channel's public address; nothing when not announced.
    std::optional<std::string> GetChannelNATIP(std::uint32_t channelindex) const;

    // Null, changing nothing, when a call exists or cannot be made.
    IVodozadCall* CreateWBCall(IVodozadChannelFactory& factory);
    IVodozadCall* CreateDesktopCall(IVodozadChannelFactory& factory, const char* data, std::uint32_t length);
    IVodozadCall* WBCall() const { return m_wbCall.get(); }
    IVodozadCall* DesktopCall() const { return m_desktopCall.get(); }
    void ReleaseWBCall();
    void ReleaseDesktopCall();
    void ReleaseCalls();

    void SetHostMan(bool on) { m_hostMan = on; }
    bool IsHostMan() const { return m_hostMan; }
    void SetBroadcastState(int state) { m_broadcast = state; }
    int GetBroadcastState() const { return m_broadcast; }
    bool IsBroadcastingAudioVideo() const { return m_broadcast == 0; }
    bool IsBroadcastingVideo() const { return m_broadcast == 1; }
    bool IsBroadcastingAudio() const { return m_broadcast == 2; }
    void SetSpokenMan(bool on) { m_spokenMan = on; }
    bool IsSpokenMan() const { return m_spokenMan; }

    bool m_wbControl = false;
    bool m_ieControl = false;

private:
    CVodozadImpl& m_engine;
    const std::uint32_t m_uid;
    mutable std::mutex m_channelLock;
    std::map<std::uint32_t, tagMemberRunItem> m_channels;
    std::unique_ptr<IVodozadCall> m_wbCall;
    std::unique_ptr<IVodozadCall> m_desktopCall;
    bool m_hostMan = false;
    int m_broadcast = 3;
    bool m_spokenMan = false;
};
