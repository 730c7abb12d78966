/*
 * Carries out a client's group commands: Handle looks the packet's command up in a static table
 * and runs the method listed there. Methods that change an existing group check the sender's role
 * first, then store the change and tell the members on line. Membership is read from the store for
 * each check and each send, so the order of storing and sending decides who hears of a change: a
 * removal is announced before it is stored, while an addition is stored before the new member is
 * sent the group.
 */
#include "GroupCommands.h"

#include <algorithm>
#include <set>

#include "FieldLimits.h"
#include "PacketRecords.h"

namespace {

// Upper bound on the rows of one search, whatever the client asks for: 200 becomes 50, 20 stays
// 20.
constexpr std::uint32_t kMaxSearchRows = 50;

}  // namespace

CGroupCommands::CGroupCommands(CCommandContext& context) : m_ctx(context) {}

const CCommandTable<CGroupCommands>& CGroupCommands::Table()
{
    // Built once, on first use, and shared by all instances, which lets the static Commands list
    // the names without an object. Where two commands share a method, it tells them apart or
    // passes the name on through GetCmd.
    static const CCommandTable<CGroupCommands> table = {
        {"FETCH_GROUP_LIST", &CGroupCommands::FetchGroupList},
        {"FETCH_GROUP_TYPE", &CGroupCommands::FetchGroupType},
        {"ADD_GROUP", &CGroupCommands::AddGroup},
        {"MODIFY_GROUP", &CGroupCommands::ModifyGroup},
        {"DELETE_GROUP", &CGroupCommands::DeleteGroup},
        {"ADD_GROUP_MEMBER", &CGroupCommands::AddGroupMember},
        {"DELETE_GROUP_MEMBER", &CGroupCommands::DeleteGroupMember},
        {"EXIT_GROUP", &CGroupCommands::ExitGroup},
        {"SET_MEMBER_TYPE", &CGroupCommands::SetMemberType},
        {"CREATE_TEMP_GROUP", &CGroupCommands::CreateTempGroup},
        {"MODIFY_GROUP_MEMBER", &CGroupCommands::ModifyGroupMember},
        {"GROUP_MSG", &CGroupCommands::GroupRelay},
        {"SOUND_GROUP_CMD", &CGroupCommands::GroupRelay},
        {"SEARCH_GROUP", &CGroupCommands::SearchGroup},
        {"APPLY_JOIN_GROUP", &CGroupCommands::ApplyJoinGroup},
        {"ACCEPT_JOIN_GROUP", &CGroupCommands::AnswerJoinGroup},
        {"REJECT_JOIN_GROUP", &CGroupCommands::AnswerJoinGroup},
        {"FETCH_BULLETIN", &CGroupCommands::FetchBulletin},
        // Shared group files and stored group items belong to services that
        // this server does not run: no answer ends the client's pull.
        {"FETCH_FILE_LIST", nullptr},
        {"GROUP_FILE_ITEM", nullptr},
        {"DELETE_FILE_ITEM", nullptr},
        {"GET_OFFLINE_FILE", nullptr},
        {"GET_LEAVE_WORD", nullptr},
    };
    return table;
}

std::vector<std::string> CGroupCommands::Commands()
{
    return Table().Commands();
}

bool CGroupCommands::Handle(CSession& session, const CCmdPacket& packet)
{
    return Table().Dispatch(*this, session, packet);
}

// The role is read from the store on each call, so a demoted manager loses the right with the next
// request. A non-member has an empty type and fails as well.
bool CGroupCommands::CanManage(std::uint32_t groupid, std::uint32_t uid)
{
    std::string type = m_ctx.Store().MemberType(groupid, uid);
    return type == "creator" || type == "manager";
}

// Callers that hand the item to ToMembers pass 0 as touid, since the receiver is filled in per
// member there. If the creator's account isn't found, the record goes out with an empty creator
// name.
CCmdPacket CGroupCommands::GroupItem(const CWorkGroup& g, std::uint32_t touid)
{
    CCmdPacket item("VUD_GROUP", "GROUP_ITEM", touid, touid);
    auto creator = m_ctx.Account(g.creator);
    WriteGroupItem(item, g, creator ? creator->username : std::string());
    return item;
}

CCmdPacket CGroupCommands::MemberItem(std::uint32_t groupid, const CGroupMember& m, std::uint32_t touid)
{
    CCmdPacket item("VUD_GROUP", "GROUP_MEMBER_ITEM", touid, touid);
    if (auto account = m_ctx.Account(m.userid))
        m_ctx.PutUser(item, *account);
    item.PutAttribUL("groupid", groupid);
    item.PutAttrib("membertype", m.membertype);
    return item;
}

// Does nothing for a user who is not on line. The member records come from the store at this
// moment, so a membership change has to be stored before the call, and g must already carry its
// final groupid.
void CGroupCommands::SendGroup(std::uint32_t touid, const CWorkGroup& g)
{
    CSession* to = m_ctx.Sessions().FindUser(touid);
    if (!to)
        return;
    m_ctx.Send(*to, GroupItem(g, touid));
    for (const CGroupMember& m : m_ctx.Store().GroupMembers(g.groupid))
        m_ctx.Send(*to, MemberItem(g.groupid, m, touid));
}

void CGroupCommands::ToMembers(std::uint32_t groupid, const CCmdPacket& packet, std::uint32_t except)
{
    m_ctx.SendToUsers(m_ctx.Store().GroupMembers(groupid), packet, except);
}

void CGroupCommands::FetchGroupList(CSession& s, const CCmdPacket&)
{
    for (const CWorkGroup& g : m_ctx.Store().GroupsOf(s.uid))
        SendGroup(s.uid, g);
}

void CGroupCommands::FetchGroupType(CSession& s, const CCmdPacket&)
{
    for (const CGroupType& t : m_ctx.Store().GroupTypes()) {
        CCmdPacket item("VUD_GROUP", "GROUP_TYPE_ITEM", s.uid, s.uid);
        item.PutAttribUL("typeid", t.typeId);
        item.PutAttrib("typename", t.name);
        item.PutAttribUL("parentid", t.parentid);
        m_ctx.Send(s, item);
    }
}

// Fits refuses the packet itself, so callers simply return on false. The chain stops at the first
// text that is too long, which keeps it to one refusal per packet.
bool CGroupCommands::GroupTextsFit(const CSession& s, const char* cmd, const CWorkGroup& g)
{
    return m_ctx.Fits(s, "VUD_GROUP", cmd, g.name, fields::kGroupName) &&
           m_ctx.Fits(s, "VUD_GROUP", cmd, g.bulletin, fields::kGroupBulletin) &&
           m_ctx.Fits(s, "VUD_GROUP", cmd, g.theme, fields::kGroupTheme);
}

void CGroupCommands::AddGroup(CSession& s, const CCmdPacket& p)
{
    CWorkGroup g;
    g.name = p.GetAttrib("groupname");
    g.type = p.GetAttribUL("grouptype");
    g.bulletin = p.GetAttrib("groupbulletin");
    g.theme = p.GetAttrib("grouptheme");
    // The creator is the session's user and is not read from the packet, so nobody can create a
    // group in another user's name.
    g.creator = s.uid;
    g.time = m_ctx.Now();
    if (g.name.empty())
        return m_ctx.Refuse(s, "VUD_GROUP", "ADD_GROUP", "empty name");
    if (!GroupTextsFit(s, "ADD_GROUP", g))
        return;
    g.groupid = m_ctx.Store().AddGroup(g);
    // A groupid of 0 means the store did not add the group; the test comes first so that no member
    // is written for group 0.
    if (g.groupid == 0 || !m_ctx.Store().SetGroupMember(g.groupid, s.uid, "creator"))
        return m_ctx.Refuse(s, "VUD_GROUP", "ADD_GROUP", "database");
    SendGroup(s.uid, g);
}

void CGroupCommands::ModifyGroup(CSession& s, const CCmdPacket& p)
{
    auto g = m_ctx.Store().FindGroup(p.GetAttribUL("groupid"));
    if (!g || !CanManage(g->groupid, s.uid))
        return m_ctx.Refuse(s, "VUD_GROUP", "MODIFY_GROUP", "not a manager of the group");
    std::string name = p.GetAttrib("groupname");
    // An empty name keeps the present one, while type, bulletin and theme are overwritten with
    // whatever the packet gives. A client therefore has to send all three, even to change just
    // one.
    if (!name.empty())
        g->name = name;
    g->type = p.GetAttribUL("grouptype");
    g->bulletin = p.GetAttrib("groupbulletin");
    g->theme = p.GetAttrib("grouptheme");
    if (!GroupTextsFit(s, "MODIFY_GROUP", *g))
        return;
    m_ctx.Store().UpdateGroup(*g);
    ToMembers(g->groupid, GroupItem(*g, 0), 0);
}

void CGroupCommands::DeleteGroup(CSession& s, const CCmdPacket& p)
{
    std::uint32_t groupid = p.GetAttribUL("groupid");
    if (m_ctx.Store().MemberType(groupid, s.uid) != "creator")
        return m_ctx.Refuse(s, "VUD_GROUP", "DELETE_GROUP", "not the creator");
    CCmdPacket note("VUD_GROUP", "DELETE_GROUP", s.uid, 0);
    note.PutAttribUL("groupid", groupid);
    // Has to come before the delete: ToMembers takes its receivers from the stored member list,
    // which would no longer name them afterwards. The creator gets the note too.
    ToMembers(groupid, note, 0);
    m_ctx.Store().DeleteGroup(groupid);
}

void CGroupCommands::AddGroupMember(CSession& s, const CCmdPacket& p)
{
    std::uint32_t groupid = p.GetAttribUL("groupid");
    std::uint32_t userid = p.GetAttribUL("userid");
    std::string type = p.GetAttrib("membertype");
    auto g = m_ctx.Store().FindGroup(groupid);
    if (!g || !CanManage(groupid, s.uid))
        return m_ctx.Refuse(s, "VUD_GROUP", "ADD_GROUP_MEMBER", "not a manager of the group");
    // Refusing existing members matters because SetGroupMember also changes roles: adding a
    // manager again as "normal" would demote them.
    if (!m_ctx.Account(userid) || !m_ctx.Store().MemberType(groupid, userid).empty())
        return m_ctx.Refuse(s, "VUD_GROUP", "ADD_GROUP_MEMBER", "no such user or already a member");
    // Only the creator names managers; nobody makes another creator.
    if (type != "manager" || m_ctx.Store().MemberType(groupid, s.uid) != "creator")
        type = "normal";
    m_ctx.Store().SetGroupMember(groupid, userid, type);
    CGroupMember added{userid, type};
    // The new member is left out here because SendGroup below sends them the whole group, their
    // own record included.
    ToMembers(groupid, MemberItem(groupid, added, 0), userid);
    SendGroup(userid, *g);
}

void CGroupCommands::DeleteGroupMember(CSession& s, const CCmdPacket& p)
{
    std::uint32_t groupid = p.GetAttribUL("groupid");
    std::uint32_t memberid = p.GetAttribUL("memberid");
    std::string targetType = m_ctx.Store().MemberType(groupid, memberid);
    std::string ownType = m_ctx.Store().MemberType(groupid, s.uid);
    // The creator may remove anyone but the creator, a manager only normal members. So a manager
    // can't remove another manager, or themselves by this command; they leave through EXIT_GROUP.
    // A target outside the group has an empty type and matches neither case.
    bool allowed = (ownType == "creator" && targetType != "creator" && !targetType.empty()) ||
                   (ownType == "manager" && targetType == "normal");
    if (!allowed)
        return m_ctx.Refuse(s, "VUD_GROUP", "DELETE_GROUP_MEMBER", "not allowed for that member");
    CCmdPacket note("VUD_GROUP", "DELETE_GROUP_MEMBER", s.uid, 0);
    note.PutAttribUL("groupid", groupid);
    note.PutAttribUL("memberid", memberid);
    ToMembers(groupid, note, 0);
    m_ctx.Store().RemoveGroupMember(groupid, memberid);
}

void CGroupCommands::ExitGroup(CSession& s, const CCmdPacket& p)
{
    std::uint32_t groupid = p.GetAttribUL("groupid");
    std::string type = m_ctx.Store().MemberType(groupid, s.uid);
    // The creator can't leave, as the group would be left with nobody able to delete it or change
    // roles; DELETE_GROUP is the way out.
    if (type.empty() || type == "creator")
        return m_ctx.Refuse(s, "VUD_GROUP", "EXIT_GROUP", "not a member, or the creator");
    CCmdPacket note("VUD_GROUP", "EXIT_GROUP", s.uid, 0);
    note.PutAttribUL("groupid", groupid);
    ToMembers(groupid, note, 0);
    m_ctx.Store().RemoveGroupMember(groupid, s.uid);
}

void CGroupCommands::SetMemberType(CSession& s, const CCmdPacket& p)
{
    std::uint32_t groupid = p.GetAttribUL("groupid");
    std::uint32_t memberid = p.GetAttribUL("memberid");
    std::string type = p.GetAttrib("membertype");
    std::string current = m_ctx.Store().MemberType(groupid, memberid);
    // The creator's own role can't be changed and "creator" can't be given, so this command
    // neither removes a group's creator nor makes a second one.
    if (m_ctx.Store().MemberType(groupid, s.uid) != "creator" || current.empty() || current == "creator" ||
        (type != "manager" && type != "normal"))
        return m_ctx.Refuse(s, "VUD_GROUP", "SET_MEMBER_TYPE", "not the creator, or no such role");
    m_ctx.Store().SetGroupMember(groupid, memberid, type);
    CCmdPacket note("VUD_GROUP", "SET_MEMBER_TYPE", s.uid, 0);
    note.PutAttribUL("groupid", groupid);
    note.PutAttribUL("memberid", memberid);
    note.PutAttrib("membertype", type);
    ToMembers(groupid, note, 0);
}

void CGroupCommands::CreateTempGroup(CSession& s, const CCmdPacket& p)
{
    CWorkGroup g;
    g.name = p.GetAttrib("groupname");
    g.creator = s.uid;
    g.time = m_ctx.Now();
    // Mode 1 marks the group as temporary; ApplyJoinGroup refuses join requests for such a group.
    g.mode = 1;
    CCmdPacket answer("VUD_GROUP", "CREATE_TEMP_GROUP", s.uid, s.uid);
    // An empty or overlong name skips the store and yields 0, the same value as a failed insert,
    // so both end in the "failed" answer below. Unlike the other commands, this one reports
    // failure to the client.
    g.groupid = g.name.empty() || g.name.size() > fields::kGroupName ? 0 : m_ctx.Store().AddGroup(g);
    if (g.groupid == 0) {
        answer.PutAttrib("ret", "failed");
        m_ctx.Send(s, answer);
        return;
    }
    m_ctx.Store().SetGroupMember(g.groupid, s.uid, "creator");
    // The sender is skipped because storing them again as "normal" would overwrite the creator
    // role set just above. All members are stored before the first SendGroup, so each receives the
    // complete list.
    for (std::uint32_t uid : MemberList(p))
        if (uid != s.uid && m_ctx.Account(uid))
            m_ctx.Store().SetGroupMember(g.groupid, uid, "normal");
    // The group must be in the creator's tree before the answer opens it.
    for (const CGroupMember& m : m_ctx.Store().GroupMembers(g.groupid))
        SendGroup(m.userid, g);
    answer.PutAttrib("ret", "success");
    answer.PutAttribUL("groupid", g.groupid);
    m_ctx.Send(s, answer);
}

void CGroupCommands::ModifyGroupMember(CSession& s, const CCmdPacket& p)
{
    std::uint32_t groupid = p.GetAttribUL("groupid");
    auto g = m_ctx.Store().FindGroup(groupid);
    if (!g || m_ctx.Store().MemberType(groupid, s.uid) != "creator")
        return m_ctx.Refuse(s, "VUD_GROUP", "MODIFY_GROUP_MEMBER", "not the creator");
    // The packet gives the full list wanted, and only the differences are applied. With current
    // {2, 3} and wanted {3, 4}, user 2 is removed, 4 is added as normal, and 3 is left alone and
    // keeps a manager role. The creator is kept out of both sets and so is never removed or added;
    // the sets also drop duplicate ids.
    std::set<std::uint32_t> wanted;
    for (std::uint32_t uid : MemberList(p))
        if (uid != s.uid && m_ctx.Account(uid))
            wanted.insert(uid);
    std::set<std::uint32_t> current;
    for (const CGroupMember& m : m_ctx.Store().GroupMembers(groupid))
        if (m.membertype != "creator")
            current.insert(m.userid);
    for (std::uint32_t uid : current) {
        if (wanted.count(uid))
            continue;
        CCmdPacket note("VUD_GROUP", "DELETE_GROUP_MEMBER", s.uid, 0);
        note.PutAttribUL("groupid", groupid);
        note.PutAttribUL("memberid", uid);
        // Sent while the user is still stored as a member, so that the removed user gets the note
        // as well.
        ToMembers(groupid, note, 0);
        m_ctx.Store().RemoveGroupMember(groupid, uid);
    }
    for (std::uint32_t uid : wanted) {
        if (current.count(uid))
            continue;
        m_ctx.Store().SetGroupMember(groupid, uid, "normal");
        ToMembers(groupid, MemberItem(groupid, CGroupMember{uid, "normal"}, 0), uid);
        SendGroup(uid, *g);
    }
}

void CGroupCommands::GroupRelay(CSession& s, const CCmdPacket& p)
{
    std::uint32_t groupid = p.GetAttribUL("groupid");
    if (m_ctx.Store().MemberType(groupid, s.uid).empty())
        return m_ctx.Refuse(s, "VUD_GROUP", p.GetCmd(), "not a member of the group");
    CCmdPacket out(p);
    // The copy keeps the packet's other contents, but the sender is set from the session, so a
    // member can't speak under another user's id.
    out.SetFromUID(s.uid);
    std::uint32_t target = p.GetToUID();
    // A packet for one member (the voice commands address one) goes to that
    // member; everything else to the whole group.
    if (target != 0 && target != s.uid) {
        // A target outside the group is dropped without a refusal. Without this check, membership
        // in one group would be enough to send these packets to any user.
        if (!m_ctx.Store().MemberType(groupid, target).empty())
            m_ctx.SendToUser(target, out);
        return;
    }
    ToMembers(groupid, out, s.uid);
}

void CGroupCommands::SearchGroup(CSession& s, const CCmdPacket& p)
{
    std::string type = p.GetAttrib("searchtype");
    // The name counts only for an "exact" search; for other types it is ignored and an empty one
    // is passed to the store.
    std::string name = type == "exact" ? p.GetAttrib("groupname") : std::string();
    if (type == "exact" && name.empty())
        return;
    std::uint32_t rows = std::min(p.GetAttribUL("rowcount"), kMaxSearchRows);
    for (const CWorkGroup& g : m_ctx.Store().SearchGroups(name, p.GetAttribUL("startrow"), rows)) {
        CCmdPacket item = GroupItem(g, s.uid);
        item.SetCmd("SEARCH_GROUP");
        // The bulletin is for members only.
        if (m_ctx.Store().MemberType(g.groupid, s.uid).empty())
            item.PutAttrib("groupbulletin", "");
        m_ctx.Send(s, item);
    }
}

void CGroupCommands::ApplyJoinGroup(CSession& s, const CCmdPacket& p)
{
    std::uint32_t groupid = p.GetAttribUL("groupid");
    auto g = m_ctx.Store().FindGroup(groupid);
    if (!g || g->mode == 1 || !m_ctx.Store().MemberType(groupid, s.uid).empty())
        return m_ctx.Refuse(s, "VUD_GROUP", "APPLY_JOIN_GROUP", "no such group or already a member");
    if (!m_ctx.Fits(s, "VUD_GROUP", "APPLY_JOIN_GROUP", p.GetAttrib("msg"), fields::kRequestMessage))
        return;
    CBulletin old;
    // Takes out an earlier request by the same user for this group, so that applying twice does
    // not leave two pending. Finding none is the normal case, hence the ignored result.
    m_ctx.Store().TakeRequest(g->creator, s.uid, 4, groupid, old);
    CBulletin b = m_ctx.MakeBulletin(g->creator, s.uid, 4, p.GetAttrib("msg"));
    // Must be set before posting: AnswerJoinGroup finds the request by creator, applicant, the
    // same type 4 and this groupid.
    b.groupid = groupid;
    m_ctx.PostBulletin(b);
}

void CGroupCommands::AnswerJoinGroup(CSession& s, const CCmdPacket& p)
{
    const bool accept = p.GetCmd() == "ACCEPT_JOIN_GROUP";
    std::uint32_t groupid = p.GetAttribUL("groupid");
    std::uint32_t applicant = p.GetToUID();
    auto g = m_ctx.Store().FindGroup(groupid);
    CBulletin request;
    // Checked before the request is taken, so an answer with too long a message leaves the request
    // pending and can be sent again.
    if (!m_ctx.Fits(s, "VUD_GROUP", p.GetCmd().c_str(), p.GetAttrib("msg"), fields::kRequestMessage))
        return;
    // TakeRequest stands last because it uses the request up; a sender without the right must not
    // get that far. Requests are kept under the creator, so a manager's answer looks there too,
    // and once one of them has answered, a second answer is refused.
    if (!g || !CanManage(groupid, s.uid) || !m_ctx.Store().TakeRequest(g->creator, applicant, 4, groupid, request))
        return m_ctx.Refuse(s, "VUD_GROUP", p.GetCmd(), "no such request or not a manager");
    if (accept) {
        m_ctx.Store().SetGroupMember(groupid, applicant, "normal");
        ToMembers(groupid, MemberItem(groupid, CGroupMember{applicant, "normal"}, 0), applicant);
        SendGroup(applicant, *g);
    }
    // The applicant learns the outcome from a bulletin of type 2 when accepted and 3 when
    // rejected. On acceptance it follows the group records, so an applicant on line has been sent
    // the group first.
    CBulletin b = m_ctx.MakeBulletin(applicant, s.uid, accept ? 2 : 3, p.GetAttrib("msg"));
    b.groupid = groupid;
    m_ctx.PostBulletin(b);
}

void CGroupCommands::FetchBulletin(CSession& s, const CCmdPacket&)
{
    m_ctx.SendNextBulletin(s, true, "VUD_GROUP", "BULLETIN_ITEM");
}
