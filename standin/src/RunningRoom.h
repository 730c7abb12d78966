#pragma once
// What the server keeps of a running vodozad room while anybody is inside:
// roles, the room's switches and shared panes, every member's announced
// channels and source counts, and the running vote. It is memory only and
// goes when the last member leaves; a newcomer is told all of it.
//
// Threads: the server's I/O thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/CmdPacket.h"
#include "standin/VodozadRoomState.h"

class CRunningRoom : public CVodozadRoomState {
public:
    // Channels a member may announce besides its media-file channel: more
    // than any capture set-up has devices.
    static constexpr std::size_t kMaxChannels = 16;
    static constexpr std::uint32_t kMediaFileChannel = 10000;

    // A command that was let through changes what is kept.
    void Apply(std::uint32_t sender, const CCmdPacket& p);
    // False when the channel would be one too many for its member.
    bool MayAddChannel(std::uint32_t member, std::uint32_t channelindex) const;
    // Everything uid held goes: it left the room.
    void Forget(std::uint32_t uid);

    std::uint8_t AudioCount(std::uint32_t uid) const;
    std::uint8_t VideoCount(std::uint32_t uid) const;
    // The member's channels and counts as the newcomer receives them.
    std::vector<CCmdPacket> MemberState(std::uint32_t member, std::uint32_t roomId) const;
    CCmdPacket RoomRunItem(std::uint32_t roomId, std::uint32_t creator, std::uint32_t lecture,
                           std::uint32_t touid) const;
    // The holders of roles and controls, as the commands that made them.
    std::vector<CCmdPacket> Holders(std::uint32_t roomId) const;
    CCmdPacket PollResult(std::uint32_t roomId) const;

private:
    std::map<std::uint32_t, std::map<std::uint32_t, CCmdPacket>> m_channels;  // member -> index -> run item
    std::map<std::uint32_t, std::uint8_t> m_audioCount;
    std::map<std::uint32_t, std::uint8_t> m_videoCount;
};
