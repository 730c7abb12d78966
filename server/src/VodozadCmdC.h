#pragma once
// The vodozad-room commands of the server client outside a running vodozad:
// the room list, creating, modifying and deleting rooms, members, joining,
// applications, invitations and temporary vodozads. Every other
// "VUD_VODOZAD" command goes to the host whole.
//
// Threads: the requests on the user-interface thread (any thread is safe);
// OnCommand on the thread of the router's loop.
#include <cstdint>
#include <list>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/IKVMTC2S.h"
#include "CommandRoutes.h"
#include "ServerLink.h"

class CVodozadCmdC {
public:
    CVodozadCmdC(CServerLink& link, IKVMTC2SNotify& notify);
    CVodozadCmdC(const CVodozadCmdC&) = delete;
    CVodozadCmdC& operator=(const CVodozadCmdC&) = delete;

    void AddVodozadMember(std::uint32_t vodozadid, std::uint32_t userid, std::uint8_t membertype);
    void GetVodozadList();
    void AddVodozad(const tagVodozadBaseItem& item);
    void ModifyVodozad(const tagVodozadBaseItem& item);
    void JoinVodozad(std::uint32_t vodozadid, const std::string& pass);
    void AcceptInvitation(std::uint32_t vodozadid, std::uint32_t inviter);
    void RejectInvitation(std::uint32_t vodozadid, std::uint32_t inviter);
    void DropVodozad(std::uint32_t vodozadid);
    void DropVodozadMember(std::uint32_t vodozadid, std::uint32_t userid);
    void ApplyJoinVodozad(std::uint32_t vodozadid, const std::string& username);
    bool CreateTempVodozad(const std::string& vodozadname, std::list<std::uint32_t>& members);

    // Every received command of the namespace, all on the router's loop.
    static const CCommandRoutes<CVodozadCmdC>& Routes();
    void OnCommand(CCmdPacket& packet);

private:
    // The handlers of Routes(), one per received command.
    void OnAddVodozadMember(CCmdPacket& packet);
    void OnAddVodozad(CCmdPacket& packet);
    void OnModifyVodozad(CCmdPacket& packet);
    void OnDeleteVodozad(CCmdPacket& packet);
    void OnDeleteVodozadMember(CCmdPacket& packet);
    void OnVodozadList(CCmdPacket& packet);
    void OnVodozadMemberList(CCmdPacket& packet);
    void OnJoinVodozad(CCmdPacket& packet);
    void OnVodozadItem(CCmdPacket& packet);
    void OnVodozadMemberItem(CCmdPacket& packet);
    void OnRejectJoinVodozad(CCmdPacket& packet);
    void OnCreateTempVodozad(CCmdPacket& packet);
    void OnInviteMember(CCmdPacket& packet);
    void OnApplyJoinVodozad(CCmdPacket& packet);
    void OnAcceptJoinVodozad(CCmdPacket& packet);
    void OnVodozadStatus(CCmdPacket& packet);
    void OnMemberStatus(CCmdPacket& packet);
    void OnOtherCommand(CCmdPacket& packet);

    void Send(CCmdPacket& packet, const std::string& cmd, std::uint32_t touid);
    void SendOwn(CCmdPacket& packet, const std::string& cmd);

    CServerLink& m_link;
    IKVMTC2SNotify& m_notify;
};
