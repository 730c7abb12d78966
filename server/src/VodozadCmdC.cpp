#include "VodozadCmdC.h"

#include "interfaces/VodozadRecords.h"
#include "MemberList.h"

CVodozadCmdC::CVodozadCmdC(CServerLink& link, IKVMTC2SNotify& notify) : m_link(link), m_notify(notify) {}

void CVodozadCmdC::Send(CCmdPacket& packet, const std::string& cmd, std::uint32_t touid)
{
    packet.SetVud("VUD_VODOZAD");
    packet.SetCmd(cmd);
    packet.SetFromUID(m_link.GetUserID());
    packet.SetToUID(touid);
    m_link.SendCmdPacket(packet);
}

void CVodozadCmdC::SendOwn(CCmdPacket& packet, const std::string& cmd)
{
    Send(packet, cmd, m_link.GetUserID());
}

void CVodozadCmdC::AddVodozadMember(std::uint32_t vodozadid, std::uint32_t userid, std::uint8_t membertype)
{
    CCmdPacket packet;
    packet.PutAttribUL("vodozadid", vodozadid);
    packet.PutAttribUC("membertype", membertype);
    Send(packet, "ADD_VODOZAD_MEMBER", userid);
}

void CVodozadCmdC::GetVodozadList()
{
    CCmdPacket packet;
    SendOwn(packet, "GET_VODOZAD_LIST");
}

void CVodozadCmdC::AddVodozad(const tagVodozadBaseItem& item)
{
    CCmdPacket packet;
    WriteVodozadBaseItem(item, packet);
    SendOwn(packet, "ADD_VODOZAD");
}

void CVodozadCmdC::ModifyVodozad(const tagVodozadBaseItem& item)
{
    CCmdPacket packet;
    WriteVodozadBaseItem(item, packet);
    SendOwn(packet, "MODIFY_VODOZAD");
}

void CVodozadCmdC::JoinVodozad(std::uint32_t vodozadid, const std::string& pass)
{
    CCmdPacket packet;
    packet.PutAttribUL("vodozadid", vodozadid);
    // An open room's join stays the packet it always was.
    if (!pass.empty())
        packet.PutAttrib("pass", pass);
    SendOwn(packet, "JOIN_VODOZAD");
}

void CVodozadCmdC::AcceptInvitation(std::uint32_t vodozadid, std::uint32_t inviter)
{
    CCmdPacket packet;
    packet.PutAttribUL("vodozadid", vodozadid);
    Send(packet, "ACCEPT_INVITATION", inviter);
}

void CVodozadCmdC::RejectInvitation(std::uint32_t vodozadid, std::uint32_t inviter)
{
    CCmdPacket packet;
    packet.PutAttribUL("vodozadid", vodozadid);
    Send(packet, "REJECT_INVITATION", inviter);
}

void CVodozadCmdC::DropVodozad(std::uint32_t vodozadid)
{
    CCmdPacket packet;
    packet.PutAttribUL("vodozadid", vodozadid);
    SendOwn(packet, "DELETE_VODOZAD");
}

void CVodozadCmdC::DropVodozadMember(std::uint32_t vodozadid, std::uint32_t userid)
{
    CCmdPacket packet;
    packet.PutAttribUL("userid", userid);
    packet.PutAttribUL("vodozadid", vodozadid);
    SendOwn(packet, "DELETE_VODOZAD_MEMBER");
}

void CVodozadCmdC::ApplyJoinVodozad(std::uint32_t vodozadid, const std::string& username)
{
    CCmdPacket packet;
    packet.PutAttribUL("vodozadid", vodozadid);
    packet.PutAttrib("username", username);
    SendOwn(packet, "APPLY_JOIN_VODOZAD");
}

bool CVodozadCmdC::CreateTempVodozad(const std::string& vodozadname, std::list<std::uint32_t>& members)
{
    CCmdPacket packet;
    packet.PutAttrib("vodozadname", vodozadname);
    PutMemberList(packet, members);
    SendOwn(packet, "CREATE_TEMP_VODOZAD");
    return true;
}

void CVodozadCmdC::OnCommand(CCmdPacket& packet)
{
    const std::string cmd = packet.GetCmd();
    const std::uint16_t errcode = packet.GetAttribUS("errcode");
    const std::uint32_t vodozadid = packet.GetAttribUL("vodozadid");
    if (cmd == "ADD_VODOZAD_MEMBER") {
        m_notify.OnAddVodozadMember(errcode, vodozadid, packet.GetAttribUL("memberid"));
    } else if (cmd == "ADD_VODOZAD") {
        m_notify.OnAddVodozad(errcode);
    } else if (cmd == "MODIFY_VODOZAD") {
        tagVodozadBaseItem item;
        ReadVodozadBaseItem(packet, item);
        m_notify.OnModifyVodozad(errcode, packet.GetFromUID(), item);
    } else if (cmd == "DELETE_VODOZAD") {
        m_notify.OnVodozadRemoved(errcode, vodozadid);
    } else if (cmd == "DELETE_VODOZAD_MEMBER") {
        m_notify.OnVodozadMemberRemoved(errcode, vodozadid, packet.GetAttribUL("userid"));
    } else if (cmd == "VODOZAD_BASE_ITEM_LIST") {
        tagVodozadBaseItem item;
        ReadVodozadBaseItem(packet, item);
        m_notify.OnVodozadList(item);
    } else if (cmd == "MEMBER_BASE_ITEM_LIST") {
        tagVodozadMemberItem item;
        ReadVodozadMemberItem(packet, item);
        m_notify.OnVodozadMemberList(item);
    } else if (cmd == "JOIN_VODOZAD") {
        // Another member's join is part of the running vodozad, for the host.
        if (packet.GetAttribUL("memberid") == m_link.GetUserID())
            m_notify.OnJoinVodozad(errcode, vodozadid);
        else
            m_notify.OnVodozadCommand(packet);
    } else if (cmd == "VODOZAD_BASE_ITEM") {
        tagVodozadBaseItem item;
        ReadVodozadBaseItem(packet, item);
        m_notify.OnVodozadItem(item);
    } else if (cmd == "MEMBER_BASE_ITEM") {
        tagVodozadMemberItem item;
        ReadVodozadMemberItem(packet, item);
        m_notify.OnVodozadMemberItem(item);
    } else if (cmd == "REJECT_JOIN_VODOZAD") {
        m_notify.OnRejectJoinVodozad(packet.GetAttrib("errcode"));
    } else if (cmd == "CREATE_TEMP_VODOZAD") {
        // A refusal reaches the host too, so that the user who asked for the
        // room learns it was not made; it names no room.
        const std::string ret = packet.GetAttrib("ret");
        m_notify.OnCreateTempVodozad(ret, ret == "success" ? vodozadid : 0);
    } else if (cmd == "INVITE_MEMBER") {
        m_notify.OnVodozadInvite(vodozadid, packet.GetFromUID());
    } else if (cmd == "APPLY_JOIN_VODOZAD") {
        m_notify.OnApplyJoinVodozad(errcode, vodozadid, packet.GetFromUID(), packet.GetAttrib("username"));
    } else if (cmd == "ACCEPT_JOIN_VODOZAD") {
        m_notify.OnAcceptJoinVodozad(vodozadid, packet.GetFromUID());
    } else if (cmd == "UPDATE_VODOZAD_STATUS") {
        m_notify.OnVodozadStatus(vodozadid, packet.GetAttribUC("status"));
    } else if (cmd == "UPDATE_MEMBER_STATUS") {
        m_notify.OnVodozadMemberStatus(vodozadid, packet.GetAttribUL("userid"), packet.GetAttribUC("status"));
    } else {
        m_notify.OnVodozadCommand(packet);
    }
}
