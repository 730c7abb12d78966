/*
 * Translates group operations into command packets on the shared link, and received group packets
 * into calls on the notify object. Outgoing calls fill in attributes and end in Complete, either
 * directly or through SendOwn, which first addresses the packet to the user. Incoming packets
 * enter at OnCommand and go through the route table to a handler that reads the record and reports
 * it. The one piece of state used here is the bulletin counter, which bounds a chain of requests
 * where each received bulletin asks for the next.
 */
#include "GroupMgrC.h"

#include "interfaces/GroupRecords.h"
#include "interfaces/IMRecords.h"
#include "MemberList.h"

namespace {
const char kVud[] = "VUD_GROUP";
}

CGroupMgrC::CGroupMgrC(CServerLink& link, IGroupMgrCNotify& notify) : m_link(link), m_notify(notify) {}

CGroupMgrC::~CGroupMgrC() = default;

void CGroupMgrC::Release()
{
    m_link.ReleaseGroupMgr();
}

// For requests that concern no other single user: the recipient is the user's own id. Callers put
// their attributes in first, because the packet is sent before this returns.
void CGroupMgrC::SendOwn(CCmdPacket& packet, const std::string& cmd)
{
    packet.SetToUID(m_link.GetUserID());
    Complete(packet, cmd);
}

// The last step of every outgoing packet. It sets namespace, command and sender but leaves the
// recipient alone, so a caller that needs one must set it beforehand. Whatever sender a caller's
// packet carried is replaced by the user's own id.
void CGroupMgrC::Complete(CCmdPacket& packet, const std::string& cmd)
{
    packet.SetVud(kVud);
    packet.SetCmd(cmd);
    packet.SetFromUID(m_link.GetUserID());
    m_link.SendCmdPacket(packet);
}

void CGroupMgrC::FetchGroupList()
{
    CCmdPacket packet;
    SendOwn(packet, "FETCH_GROUP_LIST");
}

// Sends no group id, unlike ModifyGroup; an id set in the item is ignored.
void CGroupMgrC::AddGroup(const tagGROUP_ITEM& item)
{
    CCmdPacket packet;
    packet.PutAttrib("groupname", item.groupname);
    packet.PutAttribUL("grouptype", item.grouptype);
    packet.PutAttrib("groupbulletin", item.groupbulletin);
    packet.PutAttrib("grouptheme", item.grouptheme);
    SendOwn(packet, "ADD_GROUP");
}

void CGroupMgrC::AddGroupMember(const tagGROUP_MEMBER_ITEM& item)
{
    CCmdPacket packet;
    packet.PutAttribUL("groupid", item.groupid);
    packet.PutAttrib("membertype", item.membertype);
    // The new member travels as "userid" here, while the requests that remove or change a member
    // name it "memberid".
    packet.PutAttribUL("userid", item.userinfo.userid);
    SendOwn(packet, "ADD_GROUP_MEMBER");
}

// Works on the caller's own packet: the group id, command and sender are written into it, and the
// recipient stays as the caller left it.
void CGroupMgrC::SendGroupMessage(std::uint32_t groupid, CCmdPacket& packet)
{
    packet.PutAttribUL("groupid", groupid);
    Complete(packet, "GROUP_MSG");
}

void CGroupMgrC::FetchFileList(std::uint32_t groupid, std::uint32_t parentid)
{
    CCmdPacket packet;
    packet.PutAttribUL("groupid", groupid);
    packet.PutAttribUL("parentid", parentid);
    SendOwn(packet, "FETCH_FILE_LIST");
}

void CGroupMgrC::SendGroupFileItem(std::uint32_t groupid, CCmdPacket& packet)
{
    packet.PutAttribUL("groupid", groupid);
    Complete(packet, "GROUP_FILE_ITEM");
}

void CGroupMgrC::FetchGroupType()
{
    CCmdPacket packet;
    SendOwn(packet, "FETCH_GROUP_TYPE");
}

// Sends all these fields, changed or not. An item with just the id and a new name filled in also
// sends its type, bulletin and theme as they stand.
void CGroupMgrC::ModifyGroup(const tagGROUP_ITEM& item)
{
    CCmdPacket packet;
    packet.PutAttribUL("groupid", item.groupid);
    packet.PutAttrib("groupname", item.groupname);
    packet.PutAttribUL("grouptype", item.grouptype);
    packet.PutAttrib("groupbulletin", item.groupbulletin);
    packet.PutAttrib("grouptheme", item.grouptheme);
    SendOwn(packet, "MODIFY_GROUP");
}

void CGroupMgrC::DeleteGroup(std::uint32_t groupid)
{
    CCmdPacket packet;
    packet.PutAttribUL("groupid", groupid);
    SendOwn(packet, "DELETE_GROUP");
}

void CGroupMgrC::DeleteGroupMember(std::uint32_t groupid, std::uint32_t memberid)
{
    CCmdPacket packet;
    packet.PutAttribUL("groupid", groupid);
    packet.PutAttribUL("memberid", memberid);
    SendOwn(packet, "DELETE_GROUP_MEMBER");
}

// Carries no member id, since the sender field already tells who leaves; OnExitGroup reads it from
// there on the receiving side.
void CGroupMgrC::ExitGroup(std::uint32_t groupid)
{
    CCmdPacket packet;
    packet.PutAttribUL("groupid", groupid);
    SendOwn(packet, "EXIT_GROUP");
}

void CGroupMgrC::SetMemberType(std::uint32_t groupid, std::uint32_t memberid, const std::string& membertype)
{
    CCmdPacket packet;
    packet.PutAttribUL("groupid", groupid);
    packet.PutAttribUL("memberid", memberid);
    packet.PutAttrib("membertype", membertype);
    SendOwn(packet, "SET_MEMBER_TYPE");
}

void CGroupMgrC::DeleteFileItem(std::uint32_t groupid, std::uint32_t fileid)
{
    CCmdPacket packet;
    packet.PutAttribUL("groupid", groupid);
    packet.PutAttribUL("fileid", fileid);
    SendOwn(packet, "DELETE_FILE_ITEM");
}

void CGroupMgrC::CreateTempGroup(const std::string& groupname, std::list<std::uint32_t>& members)
{
    CCmdPacket packet;
    packet.PutAttrib("groupname", groupname);
    PutMemberList(packet, members);
    SendOwn(packet, "CREATE_TEMP_GROUP");
}

void CGroupMgrC::ModifyGroupMember(std::uint32_t groupid, std::list<std::uint32_t>& members)
{
    CCmdPacket packet;
    packet.PutAttribUL("groupid", groupid);
    PutMemberList(packet, members);
    SendOwn(packet, "MODIFY_GROUP_MEMBER");
}

void CGroupMgrC::SoundGroupCmd(std::uint32_t groupid, CCmdPacket& packet)
{
    packet.PutAttribUL("groupid", groupid);
    Complete(packet, "SOUND_GROUP_CMD");
}

// Adds neither attributes nor a recipient: the search terms and the address are those already in
// the caller's packet.
void CGroupMgrC::SearchGroup(CCmdPacket& packet)
{
    Complete(packet, "SEARCH_GROUP");
}

// The three join calls differ from the other requests in going to a user the caller names. The
// recipient must be set before Complete, which sends at once.
void CGroupMgrC::ApplyJoinGroup(std::uint32_t touid, CCmdPacket& packet)
{
    packet.SetToUID(touid);
    Complete(packet, "APPLY_JOIN_GROUP");
}

void CGroupMgrC::AcceptJoinGroup(std::uint32_t touid, CCmdPacket& packet)
{
    packet.SetToUID(touid);
    Complete(packet, "ACCEPT_JOIN_GROUP");
}

void CGroupMgrC::RejectJoinGroup(std::uint32_t touid, CCmdPacket& packet)
{
    packet.SetToUID(touid);
    Complete(packet, "REJECT_JOIN_GROUP");
}

// Entries without a thread take the default of Route, the router's loop, and so does the fallback.
// The two kinds can therefore overtake each other: a GROUP_ITEM that arrives after a GROUP_MSG may
// be reported first, while the message still waits in the queue. The table is built on the first
// call, and the language makes that initialisation safe between threads.
const CCommandRoutes<CGroupMgrC>& CGroupMgrC::Routes()
{
    // The groups and members of a group list are taken on the network
    // thread, the rest after the receive queue.
    static const CCommandRoutes<CGroupMgrC> routes(
        {
            {"GROUP_ITEM", {&CGroupMgrC::OnGroupItem, ERunsOn::Network}},
            {"GROUP_MEMBER_ITEM", {&CGroupMgrC::OnGroupMemberItem, ERunsOn::Network}},
            {"GROUP_MSG", {&CGroupMgrC::OnGroupMessage}},
            {"UPDATE_MEMBER_STATUS", {&CGroupMgrC::OnUpdateMemberStatus}},
            {"GROUP_FILE_ITEM", {&CGroupMgrC::OnGroupFileItem}},
            {"GROUP_TYPE_ITEM", {&CGroupMgrC::OnGroupTypeItem}},
            {"DELETE_GROUP", {&CGroupMgrC::OnDeleteGroup}},
            {"DELETE_GROUP_MEMBER", {&CGroupMgrC::OnDeleteGroupMember}},
            {"EXIT_GROUP", {&CGroupMgrC::OnExitGroup}},
            {"SET_MEMBER_TYPE", {&CGroupMgrC::OnSetMemberType}},
            {"DELETE_FILE_ITEM", {&CGroupMgrC::OnDeleteFileItem}},
            {"CREATE_TEMP_GROUP", {&CGroupMgrC::OnCreateTempGroup}},
            {"SOUND_GROUP_CMD", {&CGroupMgrC::OnSoundGroupCmd}},
            {"SEARCH_GROUP", {&CGroupMgrC::OnSearchGroup}},
            {"HAS_BULLETIN", {&CGroupMgrC::OnHasBulletin}},
            {"BULLETIN_ITEM", {&CGroupMgrC::OnBulletinItem}},
        },
        {&CGroupMgrC::OnOtherCommand});
    return routes;
}

void CGroupMgrC::OnCommand(CCmdPacket& packet)
{
    // Runs the handler on the calling thread. Dispatch does not look at the route's thread, so the
    // caller must have chosen it by then.
    Routes().Dispatch(*this, packet);
}

void CGroupMgrC::OnHasBulletin(CCmdPacket&)
{
    // An announcement starts a new chain with the full allowance, even if an earlier one used up
    // its limit.
    m_bulletinPulls = 0;
    SendBulletinRequest();
}

void CGroupMgrC::OnOtherCommand(CCmdPacket& packet)
{
    m_notify.OnGroupCommand(packet);
}

void CGroupMgrC::OnGroupItem(CCmdPacket& packet)
{
    tagGROUP_ITEM item;
    ReadGroupItem(packet, item);
    m_notify.OnGroupItem(item);
}

void CGroupMgrC::OnGroupMemberItem(CCmdPacket& packet)
{
    tagGROUP_MEMBER_ITEM item;
    ReadGroupMemberItem(packet, item);
    m_notify.OnGroupMemberItem(item);
}

void CGroupMgrC::OnGroupMessage(CCmdPacket& packet)
{
    m_notify.OnGroupMessage(packet.GetAttribUL("groupid"), packet);
}

// The member is the packet's sender, not an attribute.
void CGroupMgrC::OnUpdateMemberStatus(CCmdPacket& packet)
{
    m_notify.OnGroupMemberStatus(packet.GetAttribUL("groupid"), packet.GetFromUID(), packet.GetAttribUC("status"));
}

void CGroupMgrC::OnGroupFileItem(CCmdPacket& packet)
{
    tagGROUP_FILE_ITEM item;
    ReadGroupFileItem(packet, item);
    m_notify.OnGroupFileItem(item);
}

void CGroupMgrC::OnGroupTypeItem(CCmdPacket& packet)
{
    tagGROUP_TYPE_ITEM item;
    ReadGroupTypeItem(packet, item);
    m_notify.OnGroupTypeItem(item);
}

void CGroupMgrC::OnDeleteGroup(CCmdPacket& packet)
{
    m_notify.OnGroupDeleted(packet.GetAttribUL("groupid"));
}

void CGroupMgrC::OnDeleteGroupMember(CCmdPacket& packet)
{
    // Here the removed member is an attribute, because the sender may be someone else; in
    // OnExitGroup it is the sender. If user 5 removes user 9, or user 9 leaves, the notification
    // names 9 both times.
    m_notify.OnGroupMemberRemoved(packet.GetAttribUL("groupid"), packet.GetAttribUL("memberid"));
}

void CGroupMgrC::OnExitGroup(CCmdPacket& packet)
{
    m_notify.OnGroupMemberRemoved(packet.GetAttribUL("groupid"), packet.GetFromUID());
}

void CGroupMgrC::OnSetMemberType(CCmdPacket& packet)
{
    m_notify.OnGroupMemberType(packet.GetAttribUL("groupid"), packet.GetAttribUL("memberid"),
                               packet.GetAttrib("membertype"));
}

void CGroupMgrC::OnDeleteFileItem(CCmdPacket& packet)
{
    m_notify.OnGroupFileDeleted(packet.GetAttribUL("groupid"), packet.GetAttribUL("fileid"));
}

void CGroupMgrC::OnCreateTempGroup(CCmdPacket& packet)
{
    // The result text is passed on unchecked along with the group id, so the receiver must look at
    // it before using the id.
    m_notify.OnTempGroupCreated(packet.GetAttrib("ret"), packet.GetAttribUL("groupid"));
}

void CGroupMgrC::OnSoundGroupCmd(CCmdPacket& packet)
{
    m_notify.OnGroupSoundCommand(packet.GetAttribUL("groupid"), packet);
}

void CGroupMgrC::OnSearchGroup(CCmdPacket& packet)
{
    // One packet holds one group found, in the same form as GROUP_ITEM, but it is reported
    // separately so that a search result is not taken for a group of the list.
    tagGROUP_ITEM item;
    ReadGroupItem(packet, item);
    m_notify.OnGroupSearchResult(item);
}

void CGroupMgrC::FetchBulletin()
{
    // The counter is reset before the request, or a chain that had reached its limit would block
    // this one.
    m_bulletinPulls = 0;
    SendBulletinRequest();
}

void CGroupMgrC::SendBulletinRequest()
{
    // fetch_add returns the count before the increment, so exactly as many requests pass as the
    // limit allows: with a limit of 3, the old values 0, 1 and 2 send and 3 stops. Counting and
    // testing use one atomic step, so two threads cannot both take the last place.
    if (m_bulletinPulls.fetch_add(1) >= kBulletinPullLimit)
        return;
    CCmdPacket packet;
    SendOwn(packet, "FETCH_BULLETIN");
}

void CGroupMgrC::OnBulletinItem(CCmdPacket& packet)
{
    tagBULLETIN_ITEM item;
    ReadBulletinItem(packet, item);
    m_notify.OnGroupBulletinItem(item);
    // Asks for the next bulletin after this one has been reported. The chain ends when no further
    // item arrives or the limit is reached, so a server that keeps answering cannot keep it going
    // forever.
    SendBulletinRequest();
}
