/*
 * Turns method calls into "VUD_VODOZAD" packets and received packets into calls on the notify
 * interface. A request fills a local packet with its attributes and passes it, directly or through
 * SendOwn, to Send, which writes the header fields and gives it to the link. No record of a
 * request is kept, so an answer has to carry the ids it is about. Received packets enter at
 * OnCommand, are matched by command name in the table of Routes(), and reach a handler that
 * unpacks the attributes for the host. The link and the notify object are held by reference and
 * must outlive this one.
 */
#include "VodozadCmdC.h"

#include "interfaces/VodozadRecords.h"
#include "MemberList.h"

CVodozadCmdC::CVodozadCmdC(CServerLink& link, IKVMTC2SNotify& notify) : m_link(link), m_notify(notify) {}

// Writes the header into the caller's packet, so the attributes may be put in before. The sender
// id is asked of the link on each send, not stored, so a changed user id takes effect with the
// next packet.
void CVodozadCmdC::Send(CCmdPacket& packet, const std::string& cmd, std::uint32_t touid)
{
    packet.SetVud("VUD_VODOZAD");
    packet.SetCmd(cmd);
    packet.SetFromUID(m_link.GetUserID());
    packet.SetToUID(touid);
    m_link.SendCmdPacket(packet);
}

// Addresses the packet to its own sender: with user id 7, both the from and the to field are 7.
// Requests that concern another user either use Send or name that user in an attribute.
void CVodozadCmdC::SendOwn(CCmdPacket& packet, const std::string& cmd)
{
    Send(packet, cmd, m_link.GetUserID());
}

// The user to add travels only as the addressee, not as an attribute. The received command of the
// same name carries the user as "memberid" instead.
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

// An empty pass leaves the attribute out, so the receiver cannot tell an empty password from none.
void CVodozadCmdC::JoinVodozad(std::uint32_t vodozadid, const std::string& pass)
{
    CCmdPacket packet;
    packet.PutAttribUL("vodozadid", vodozadid);
    // An open room's join stays the packet it always was.
    if (!pass.empty())
        packet.PutAttrib("pass", pass);
    SendOwn(packet, "JOIN_VODOZAD");
}

// Goes to the inviter, not to the own id, so the caller needs the sender id that OnInviteMember
// passed to the host.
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

// Unlike AddVodozadMember, this names the user in an attribute and addresses the packet to the own
// id.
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

// Members {5, 9} go out as membercount 2, memberid0 5, memberid1 9, and the caller's list is then
// empty; copy it first if the ids are needed later. The result true says no more than that the
// packet was handed to the link; the outcome arrives through OnCreateTempVodozad.
bool CVodozadCmdC::CreateTempVodozad(const std::string& vodozadname, std::list<std::uint32_t>& members)
{
    CCmdPacket packet;
    packet.PutAttrib("vodozadname", vodozadname);
    PutMemberList(packet, members);
    SendOwn(packet, "CREATE_TEMP_VODOZAD");
    return true;
}

// Built on the first call and shared by all objects of the class: the table holds member pointers,
// and OnCommand supplies the object. A new received command needs a row here, or it ends in
// OnOtherCommand.
const CCommandRoutes<CVodozadCmdC>& CVodozadCmdC::Routes()
{
    static const CCommandRoutes<CVodozadCmdC> routes(
        {
            {"ADD_VODOZAD_MEMBER", {&CVodozadCmdC::OnAddVodozadMember}},
            {"ADD_VODOZAD", {&CVodozadCmdC::OnAddVodozad}},
            {"MODIFY_VODOZAD", {&CVodozadCmdC::OnModifyVodozad}},
            {"DELETE_VODOZAD", {&CVodozadCmdC::OnDeleteVodozad}},
            {"DELETE_VODOZAD_MEMBER", {&CVodozadCmdC::OnDeleteVodozadMember}},
            {"VODOZAD_BASE_ITEM_LIST", {&CVodozadCmdC::OnVodozadList}},
            {"MEMBER_BASE_ITEM_LIST", {&CVodozadCmdC::OnVodozadMemberList}},
            {"JOIN_VODOZAD", {&CVodozadCmdC::OnJoinVodozad}},
            {"VODOZAD_BASE_ITEM", {&CVodozadCmdC::OnVodozadItem}},
            {"MEMBER_BASE_ITEM", {&CVodozadCmdC::OnVodozadMemberItem}},
            {"REJECT_JOIN_VODOZAD", {&CVodozadCmdC::OnRejectJoinVodozad}},
            {"CREATE_TEMP_VODOZAD", {&CVodozadCmdC::OnCreateTempVodozad}},
            {"INVITE_MEMBER", {&CVodozadCmdC::OnInviteMember}},
            {"APPLY_JOIN_VODOZAD", {&CVodozadCmdC::OnApplyJoinVodozad}},
            {"ACCEPT_JOIN_VODOZAD", {&CVodozadCmdC::OnAcceptJoinVodozad}},
            {"UPDATE_VODOZAD_STATUS", {&CVodozadCmdC::OnVodozadStatus}},
            {"UPDATE_MEMBER_STATUS", {&CVodozadCmdC::OnMemberStatus}},
        },
        {&CVodozadCmdC::OnOtherCommand});
    return routes;
}

void CVodozadCmdC::OnCommand(CCmdPacket& packet)
{
    Routes().Dispatch(*this, packet);
}

void CVodozadCmdC::OnAddVodozadMember(CCmdPacket& packet)
{
    m_notify.OnAddVodozadMember(packet.GetAttribUS("errcode"), packet.GetAttribUL("vodozadid"),
                                packet.GetAttribUL("memberid"));
}

void CVodozadCmdC::OnAddVodozad(CCmdPacket& packet)
{
    m_notify.OnAddVodozad(packet.GetAttribUS("errcode"));
}

void CVodozadCmdC::OnModifyVodozad(CCmdPacket& packet)
{
    tagVodozadBaseItem item;
    ReadVodozadBaseItem(packet, item);
    m_notify.OnModifyVodozad(packet.GetAttribUS("errcode"), packet.GetFromUID(), item);
}

void CVodozadCmdC::OnDeleteVodozad(CCmdPacket& packet)
{
    m_notify.OnVodozadRemoved(packet.GetAttribUS("errcode"), packet.GetAttribUL("vodozadid"));
}

void CVodozadCmdC::OnDeleteVodozadMember(CCmdPacket& packet)
{
    m_notify.OnVodozadMemberRemoved(packet.GetAttribUS("errcode"), packet.GetAttribUL("vodozadid"),
                                    packet.GetAttribUL("userid"));
}

// One packet carries one room, so a list reaches the host as a series of calls. OnVodozadItem
// reads the same fields but reports through another callback, which keeps list entries apart from
// single items.
void CVodozadCmdC::OnVodozadList(CCmdPacket& packet)
{
    tagVodozadBaseItem item;
    ReadVodozadBaseItem(packet, item);
    m_notify.OnVodozadList(item);
}

void CVodozadCmdC::OnVodozadMemberList(CCmdPacket& packet)
{
    tagVodozadMemberItem item;
    ReadVodozadMemberItem(packet, item);
    m_notify.OnVodozadMemberList(item);
}

// With own id 7, memberid 7 reports the result of our join, while memberid 9 forwards the packet
// unread, on the same path as OnOtherCommand.
void CVodozadCmdC::OnJoinVodozad(CCmdPacket& packet)
{
    // Another member's join is part of the running vodozad, for the host.
    if (packet.GetAttribUL("memberid") == m_link.GetUserID())
        m_notify.OnJoinVodozad(packet.GetAttribUS("errcode"), packet.GetAttribUL("vodozadid"));
    else
        m_notify.OnVodozadCommand(packet);
}

void CVodozadCmdC::OnVodozadItem(CCmdPacket& packet)
{
    tagVodozadBaseItem item;
    ReadVodozadBaseItem(packet, item);
    m_notify.OnVodozadItem(item);
}

void CVodozadCmdC::OnVodozadMemberItem(CCmdPacket& packet)
{
    tagVodozadMemberItem item;
    ReadVodozadMemberItem(packet, item);
    m_notify.OnVodozadMemberItem(item);
}

// Here "errcode" is read as text, while the other handlers read it as a number.
void CVodozadCmdC::OnRejectJoinVodozad(CCmdPacket& packet)
{
    m_notify.OnRejectJoinVodozad(packet.GetAttrib("errcode"));
}

// A "ret" other than exactly "success", an empty one included, gives room id 0, and "vodozadid" is
// then not read.
void CVodozadCmdC::OnCreateTempVodozad(CCmdPacket& packet)
{
    // A refusal reaches the host too, so that the user who asked for the
    // room learns it was not made; it names no room.
    const std::string ret = packet.GetAttrib("ret");
    m_notify.OnCreateTempVodozad(ret, ret == "success" ? packet.GetAttribUL("vodozadid") : 0);
}

void CVodozadCmdC::OnInviteMember(CCmdPacket& packet)
{
    m_notify.OnVodozadInvite(packet.GetAttribUL("vodozadid"), packet.GetFromUID());
}

// The applicant is the packet's sender; no attribute repeats the id.
void CVodozadCmdC::OnApplyJoinVodozad(CCmdPacket& packet)
{
    m_notify.OnApplyJoinVodozad(packet.GetAttribUS("errcode"), packet.GetAttribUL("vodozadid"), packet.GetFromUID(),
                                packet.GetAttrib("username"));
}

void CVodozadCmdC::OnAcceptJoinVodozad(CCmdPacket& packet)
{
    m_notify.OnAcceptJoinVodozad(packet.GetAttribUL("vodozadid"), packet.GetFromUID());
}

void CVodozadCmdC::OnVodozadStatus(CCmdPacket& packet)
{
    m_notify.OnVodozadStatus(packet.GetAttribUL("vodozadid"), packet.GetAttribUC("status"));
}

void CVodozadCmdC::OnMemberStatus(CCmdPacket& packet)
{
    m_notify.OnVodozadMemberStatus(packet.GetAttribUL("vodozadid"), packet.GetAttribUL("userid"),
                                   packet.GetAttribUC("status"));
}

void CVodozadCmdC::OnOtherCommand(CCmdPacket& packet)
{
    m_notify.OnVodozadCommand(packet);
}
