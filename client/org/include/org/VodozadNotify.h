#pragma once
// CVodozadNotify: the vodozad-room host of the main window. The vodozad
// window library does not exist yet, so no room can be opened: the queries
// answer "no vodozad window" and the notifications meant for an open window
// are dropped.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/VodozadRecords.h"

class CVodozadNotify {
public:
    bool IsInVodozad() const { return false; }
    std::uint32_t GetVodozadId() const { return 0; }
    bool IsVodozadHost() const { return false; }
    void InviteMember(std::uint32_t) {}
    // A member's picture file changed.
    void UpdateMemberPicture(std::uint32_t, const std::wstring&) {}
    // False: no vodozad window can be made yet.
    bool OpenVodozadRoom(std::uint32_t vodozadId);
    bool CanOpenVodozadRoom() const { return false; }
    void CloseVodozadRoom() {}
    void ApplySkin(bool) {}

    void OnVodozadItem(tagVodozadBaseItem&) {}
    void OnVodozadMemberItem(tagVodozadMemberItem&) {}
    void OnVodozadStatus(std::uint32_t, std::uint8_t) {}
    void OnVodozadMemberStatus(std::uint32_t, std::uint32_t, std::uint8_t) {}
    void OnVodozadCommand(CCmdPacket&) {}
    void OnMCUList() {}
    void OnApplyJoinVodozad(std::uint16_t, std::uint32_t, std::uint32_t) {}
    void OnLiveCommand(CCmdPacket&) {}
};
