/*
 * Carries out the room commands of signed-in users: listing, editing, entering and leaving rooms,
 * and what goes on inside a running one. Handle looks a command up in Table and passes the rest to
 * InRoom, which checks the sender's rights, applies the change to the running room and delivers
 * the packet. Join and AnswerInvitation lead through Enter to SendEntry; Exit undoes an entry.
 * Rooms and member lists come from the store, while m_running, m_applications and m_admitted hold
 * state by room id, and the session knows its current room and invitations.
 */
#include "VodozadCommands.h"

#include "FieldLimits.h"
#include "PacketRecords.h"

namespace {

// Answer codes of the room commands, as the client shows them.
enum : std::uint16_t {
    kJoinOk = 0,
    kJoinFailed = 1,
    kJoinNoRoom = 2,
    kJoinNotMember = 4,
    kJoinAlreadyInside = 5,
    kJoinLocked = 6,
    kJoinOtherRoom = 7,
    kModifyOk = 8,
    kModifyNoRoom = 10,
    kModifyNotCreator = 11,
    kDeleteOk = 21,
    kDeleteNoRoom = 23,
    kDeleteNotCreator = 24,
    kDeleteInUse = 25,
    kDropMemberOk = 26,
    kDropMemberFailed = 27,
    kDropMemberNotCreator = 28,
    kDropMemberSelf = 29,
    kDropMemberCreator = 30,
    kAddRoomOk = 31,
    kAddRoomFailed = 32,
    kAddMemberOk = 33,
    kAddMemberFailed = 34,
    kAddMemberNoRoom = 35,
    kAddMemberExists = 36,
    kAddMemberNotCreator = 37,
    kApplyOk = 38,
    kApplyNoRoom = 40,
    kApplyClosed = 42,
    kApplyIsMember = 43,
    kApplyInside = 44,
};

// Answers of the room's switches: done, and refused for want of a role.
constexpr std::uint16_t kLockDone = 12;
constexpr std::uint16_t kLockNotManager = 14;
constexpr std::uint16_t kChatModeDone = 15;
constexpr std::uint16_t kChatModeNotManager = 17;
constexpr std::uint16_t kDataLockDone = 18;
constexpr std::uint16_t kDataLockNotManager = 20;
// A chair claim with a wrong password, to the claimant alone.
constexpr std::uint16_t kChairPasswordWrong = 1;

// A present user the room does not list.
constexpr std::uint8_t kUnlistedMember = 3;

// Texts of the running room in bytes of the wire's code page: the
// announcement editor's limit, and the vote dialogs' 50, 250 and 30
// characters at two bytes each.
constexpr std::size_t kAnnouncement = 512;
constexpr std::size_t kPollSubject = 100;
constexpr std::size_t kPollDescription = 500;
constexpr std::size_t kPollOption = 60;
constexpr std::uint32_t kMinPollOptions = 2;
constexpr std::uint32_t kMaxPollOptions = 10;

// Member status in room lists: off line, on line outside the room, inside.
constexpr std::uint8_t kMemberOffline = 0;
constexpr std::uint8_t kMemberOnline = 1;
constexpr std::uint8_t kMemberInside = 2;

}  // namespace

CVodozadCommands::CVodozadCommands(CCommandContext& context) : m_ctx(context) {}

// Built on the first call and shared by Commands and Handle. ACCEPT and REJECT pairs lead to one
// method, which reads the packet's command again to tell them apart.
const CCommandTable<CVodozadCommands>& CVodozadCommands::Table()
{
    static const CCommandTable<CVodozadCommands> table = {
        {"GET_VODOZAD_LIST", &CVodozadCommands::GetList},
        {"ADD_VODOZAD", &CVodozadCommands::AddRoom},
        {"MODIFY_VODOZAD", &CVodozadCommands::ModifyRoom},
        {"DELETE_VODOZAD", &CVodozadCommands::DeleteRoom},
        {"ADD_VODOZAD_MEMBER", &CVodozadCommands::AddMember},
        {"DELETE_VODOZAD_MEMBER", &CVodozadCommands::DeleteMember},
        {"JOIN_VODOZAD", &CVodozadCommands::Join},
        {"LEAVE_VODOZAD", &CVodozadCommands::Leave},
        {"APPLY_JOIN_VODOZAD", &CVodozadCommands::ApplyJoin},
        {"ACCEPT_JOIN_VODOZAD", &CVodozadCommands::AnswerJoin},
        {"REJECT_JOIN_VODOZAD", &CVodozadCommands::AnswerJoin},
        {"INVITE_MEMBER", &CVodozadCommands::Invite},
        {"ACCEPT_INVITATION", &CVodozadCommands::AnswerInvitation},
        {"REJECT_INVITATION", &CVodozadCommands::AnswerInvitation},
        {"CREATE_TEMP_VODOZAD", &CVodozadCommands::CreateTemp},
    };
    return table;
}

std::vector<std::string> CVodozadCommands::Commands()
{
    return Table().Commands();
}

bool CVodozadCommands::Handle(CSession& session, const CCmdPacket& packet)
{
    if (!Table().Dispatch(*this, session, packet))
        InRoom(session, packet);
    return true;
}

// The creator and the user in lecture have equal rights here. Zero is ruled out first, or uid 0
// would match a room whose lecture is 0.
bool CVodozadCommands::IsHost(const CRoom& room, std::uint32_t uid) const
{
    return uid != 0 && (room.creator == uid || room.lecture == uid);
}

// Besides the hosts, holders of a chair count as managers. Chairs live in m_running and so end
// when the last user leaves; find is used because operator[] would create a running room just by
// asking.
bool CVodozadCommands::MayAdmit(const CRoom& room, std::uint32_t uid) const
{
    if (IsHost(room, uid))
        return true;
    auto it = m_running.find(room.vodozadid);
    return it != m_running.end() && it->second.chairs.count(uid) != 0;
}

void CVodozadCommands::Answer(CSession& s, const char* cmd, std::uint16_t errcode, std::uint32_t roomId)
{
    CCmdPacket answer("VUD_VODOZAD", cmd, s.uid, s.uid);
    answer.PutAttribUS("errcode", errcode);
    answer.PutAttribUL("vodozadid", roomId);
    m_ctx.Send(s, answer);
}

void CVodozadCommands::RefuseJoin(CSession& s, std::uint16_t errcode, std::uint32_t roomId)
{
    CCmdPacket answer("VUD_VODOZAD", "JOIN_VODOZAD", s.uid, s.uid);
    answer.PutAttribUS("errcode", errcode);
    answer.PutAttribUL("vodozadid", roomId);
    // The client takes a join naming another member for news of the running
    // room: without the own id the refusal would never reach the user.
    answer.PutAttribUL("memberid", s.uid);
    m_ctx.Send(s, answer);
}

// touid decides both the address and whether the passwords are written, so an item made for one
// receiver must not be passed on to another. An unknown creator gives an empty name.
CCmdPacket CVodozadCommands::RoomItem(const CRoom& room, const char* cmd, std::uint32_t touid)
{
    CCmdPacket item("VUD_VODOZAD", cmd, touid, touid);
    auto creator = m_ctx.Account(room.creator);
    // The passwords go only to those who may change them (the room dialog
    // shows them to its owner for editing). Everybody else lists every room
    // of the domain, public ones included, so a password sent to them would
    // guard nothing: the server checks the entry password on JOIN_VODOZAD.
    WriteRoomItem(item, room, creator ? m_ctx.ShowName(*creator) : std::string(), IsHost(room, touid));
    return item;
}

CCmdPacket CVodozadCommands::MemberItem(std::uint32_t roomId, const CRoomMember& member, const char* cmd,
                                        std::uint32_t touid)
{
    CCmdPacket item("VUD_VODOZAD", cmd, touid, touid);
    if (auto account = m_ctx.Account(member.userid))
        m_ctx.PutUser(item, *account);
    CSession* s = m_ctx.Sessions().FindUser(member.userid);
    std::uint8_t status = kMemberOffline;
    // A user whose visible status is 0 stays offline in the list even while inside. Otherwise, for
    // a user sitting in room 7, the item for room 7 says 2 and the item for room 9 says 1.
    if (s && VisibleStatus(s->status) != 0)
        status = s->roomId == roomId ? kMemberInside : kMemberOnline;
    item.PutAttribUL("vodozadid", roomId);
    item.PutAttribUC("memberstatus", status);
    item.PutAttribUC("membertype", member.membertype);
    // Looked up without creating an entry, since lists are also sent for rooms that nobody is in;
    // the counts are then 0.
    auto run = m_running.find(roomId);
    const bool counted = run != m_running.end();
    item.PutAttribUC("audiocount", counted ? run->second.AudioCount(member.userid) : 0);
    item.PutAttribUC("videocount", counted ? run->second.VideoCount(member.userid) : 0);
    return item;
}

// Sends the room first and its members after it, each built for touid. Without a session for touid
// nothing is sent, so callers may pass members who are signed out.
void CVodozadCommands::SendRoom(std::uint32_t touid, const CRoom& room)
{
    CSession* to = m_ctx.Sessions().FindUser(touid);
    if (!to)
        return;
    m_ctx.Send(*to, RoomItem(room, "VODOZAD_BASE_ITEM_LIST", touid));
    for (const CRoomMember& m : m_ctx.Store().RoomMembers(room.vodozadid))
        m_ctx.Send(*to, MemberItem(room.vodozadid, m, "MEMBER_BASE_ITEM_LIST", touid));
}

// Names those who are told about the room. For ordinary rooms that is the stored member list,
// signed in or not, so it has to be read before the room or a member is deleted.
std::vector<std::uint32_t> CVodozadCommands::Audience(const CRoom& room)
{
    std::vector<std::uint32_t> out;
    // Join admits non-members to rooms of type 2, so news of them goes to all signed-in users
    // whose sessions are not closing.
    if (room.type == 2) {
        for (CSession* s : m_ctx.Sessions().SignedIn())
            if (!s->closing)
                out.push_back(s->uid);
        return out;
    }
    for (const CRoomMember& m : m_ctx.Store().RoomMembers(room.vodozadid))
        out.push_back(m.userid);
    return out;
}

// One packet goes to all receivers unchanged, so nothing that depends on the receiver, such as a
// RoomItem with passwords, may be sent this way.
void CVodozadCommands::ToAudience(const CRoom& room, const CCmdPacket& packet, std::uint32_t except)
{
    m_ctx.SendToUsers(Audience(room), packet, except);
}

void CVodozadCommands::ToInside(std::uint32_t roomId, const CCmdPacket& packet, std::uint32_t except)
{
    m_ctx.SendToSessions(m_ctx.Sessions().InRoom(roomId), packet, except);
}

void CVodozadCommands::AnnounceMemberStatus(const CRoom& room, std::uint32_t uid, std::uint8_t status)
{
    CCmdPacket note("VUD_VODOZAD", "UPDATE_MEMBER_STATUS", uid, 0);
    note.PutAttribUL("vodozadid", room.vodozadid);
    note.PutAttribUL("userid", uid);
    note.PutAttribUC("status", status);
    ToAudience(room, note, uid);
}

// Deletes the stored room together with its applications, admissions and running state. Callers
// notify the audience first, because Audience reads the member list from the store. Invitations
// kept in sessions remain, and AnswerInvitation finds the room gone when it looks it up.
void CVodozadCommands::ForgetRoom(std::uint32_t roomId)
{
    m_ctx.Store().DeleteRoom(roomId);
    m_applications.erase(roomId);
    m_admitted.erase(roomId);
    m_running.erase(roomId);
}

// Decides by subcmd whether a USER_DATA packet may be passed on. A subcmd named in none of the
// tests passes, so a new one that needs a right has to be added here.
bool CVodozadCommands::MayPassUserData(const CRoom& room, const CRunningRoom& run, std::uint32_t uid,
                                       const CCmdPacket& p)
{
    static const std::set<std::string> kManagers = {"CTL_WB",
                                                    "NO_CTL_WB",
                                                    "CTL_IE",
                                                    "NO_CTL_IE",
                                                    "COMMAND_SYNC_TAB_INDEX",
                                                    "COMMAND_SET_FULL_TM",
                                                    "COMMAND_SET_FULL_SCRN",
                                                    "COMMAND_VIDEO_SETTING",
                                                    "COMMAND_YT_CMD",
                                                    "COMMAND_YT_SPEED",
                                                    "KICK_OUT"};
    // Stricter than MayAdmit: the lecture user and chair holders do not pass either.
    static const std::set<std::string> kCreator = {"CLOSE_VODOZAD", "OPEN_LIVE", "CLOSE_LIVE"};
    const std::string sub = p.GetAttrib("subcmd");
    // Nobody sends the room's owner out of its own room.
    if (sub == "KICK_OUT" && p.GetToUID() == room.creator)
        return false;
    if (kManagers.count(sub))
        return MayAdmit(room, uid);
    if (kCreator.count(sub))
        return room.creator == uid;
    if (sub == "COMMAND_IESYNC_DATA")
        return MayAdmit(room, uid) || run.ieControl.count(uid) != 0;
    // Board data must come from the recorded owner, and only while the board is open; being a
    // manager does not help. The desktop follows the same rule with its sharer.
    if (sub == "COMMAND_WB_SDP")
        return run.wbopen && run.wbOwner == uid;
    if (sub == "COMMAND_DESKTOP_SDP")
        return run.desktopopen && run.sharer == uid;
    if (sub == "PUT_CALL") {
        const std::uint16_t calltype = p.GetAttribUS("calltype");
        if (calltype == 1)
            return run.wbopen && run.wbOwner == uid;
        if (calltype == 2)
            return run.desktopopen && run.sharer == uid;
        return false;
    }
    return true;
}

// size counts bytes, not characters, and a text exactly at its limit still fits. AddRoom,
// ModifyRoom and CreateTemp ask this before they store anything.
bool CVodozadCommands::RoomTextsFit(const CRoom& room)
{
    return room.name.size() <= fields::kRoomName && room.title.size() <= fields::kRoomTitle &&
           room.pass.size() <= fields::kRoomPassword && room.hostpass.size() <= fields::kRoomPassword;
}

void CVodozadCommands::GetList(CSession& s, const CCmdPacket&)
{
    for (const CRoom& room : m_ctx.Store().RoomsVisibleTo(s.uid))
        SendRoom(s.uid, room);
}

void CVodozadCommands::AddRoom(CSession& s, const CCmdPacket& p)
{
    CRoom room;
    ReadRoomItem(p, room);
    // Set after ReadRoomItem, so that the packet cannot make somebody else the creator.
    room.creator = s.uid;
    room.status = 1;
    if (room.name.empty() || !RoomTextsFit(room))
        return Answer(s, "ADD_VODOZAD", kAddRoomFailed, 0);
    room.vodozadid = m_ctx.Store().AddRoom(room);
    // The creator is stored as a member too, because Audience and SendRoom go by the member list,
    // not by the creator field.
    if (room.vodozadid == 0 || !m_ctx.Store().AddRoomMember(room.vodozadid, s.uid, 1))
        return Answer(s, "ADD_VODOZAD", kAddRoomFailed, 0);
    // No administrator approves rooms here: the new room is listed at once.
    Answer(s, "ADD_VODOZAD", kAddRoomOk, room.vodozadid);
    SendRoom(s.uid, room);
}

void CVodozadCommands::ModifyRoom(CSession& s, const CCmdPacket& p)
{
    std::uint32_t roomId = p.GetAttribUL("vodozad");
    auto room = m_ctx.Store().FindRoom(roomId);
    if (!room)
        return Answer(s, "MODIFY_VODOZAD", kModifyNoRoom, roomId);
    if (!IsHost(*room, s.uid))
        return Answer(s, "MODIFY_VODOZAD", kModifyNotCreator, roomId);
    // The packet is read over a copy of the stored room: what ReadRoomItem leaves alone keeps its
    // value, and a refused change touches nothing.
    CRoom changed = *room;
    ReadRoomItem(p, changed);
    // Only the creator hands the host role on.
    if (room->creator != s.uid)
        changed.lecture = room->lecture;
    if (changed.name.empty())
        changed.name = room->name;
    if (!RoomTextsFit(changed))
        return m_ctx.Refuse(s, "VUD_VODOZAD", "MODIFY_VODOZAD", "a text longer than the server keeps");
    m_ctx.Store().UpdateRoom(changed);
    // Written for each receiver, since the passwords reach only some.
    auto note = [&](std::uint32_t touid) {
        CCmdPacket item = RoomItem(changed, "MODIFY_VODOZAD", touid);
        item.SetFromUID(s.uid);
        item.PutAttribUS("errcode", kModifyOk);
        return item;
    };
    // Uses the changed room, so the type it has now decides who is told. The sender is served
    // apart, since a host need not be in the audience.
    for (std::uint32_t uid : Audience(changed))
        if (uid != s.uid)
            m_ctx.SendToUser(uid, note(uid));
    m_ctx.Send(s, note(s.uid));
}

void CVodozadCommands::DeleteRoom(CSession& s, const CCmdPacket& p)
{
    std::uint32_t roomId = p.GetAttribUL("vodozadid");
    auto room = m_ctx.Store().FindRoom(roomId);
    if (!room)
        return Answer(s, "DELETE_VODOZAD", kDeleteNoRoom, roomId);
    if (!IsHost(*room, s.uid))
        return Answer(s, "DELETE_VODOZAD", kDeleteNotCreator, roomId);
    if (!m_ctx.Sessions().InRoom(roomId).empty())
        return Answer(s, "DELETE_VODOZAD", kDeleteInUse, roomId);
    CCmdPacket note("VUD_VODOZAD", "DELETE_VODOZAD", s.uid, 0);
    note.PutAttribUS("errcode", kDeleteOk);
    note.PutAttribUL("vodozadid", roomId);
    // Sent while the member list still exists; after ForgetRoom there would be no audience for an
    // ordinary room.
    ToAudience(*room, note, s.uid);
    note.SetToUID(s.uid);
    m_ctx.Send(s, note);
    ForgetRoom(roomId);
}

void CVodozadCommands::AddMember(CSession& s, const CCmdPacket& p)
{
    std::uint32_t roomId = p.GetAttribUL("vodozadid");
    std::uint32_t userid = p.GetToUID();
    auto room = m_ctx.Store().FindRoom(roomId);
    if (!room)
        return Answer(s, "ADD_VODOZAD_MEMBER", kAddMemberNoRoom, roomId);
    if (!IsHost(*room, s.uid))
        return Answer(s, "ADD_VODOZAD_MEMBER", kAddMemberNotCreator, roomId);
    if (userid == 0 || !m_ctx.Account(userid))
        return Answer(s, "ADD_VODOZAD_MEMBER", kAddMemberFailed, roomId);
    if (m_ctx.Store().IsRoomMember(roomId, userid))
        return Answer(s, "ADD_VODOZAD_MEMBER", kAddMemberExists, roomId);
    CRoomMember member{userid, p.GetAttribUC("membertype")};
    m_ctx.Store().AddRoomMember(roomId, userid, member.membertype);
    CCmdPacket note("VUD_VODOZAD", "ADD_VODOZAD_MEMBER", s.uid, 0);
    note.PutAttribUS("errcode", kAddMemberOk);
    note.PutAttribUL("vodozadid", roomId);
    note.PutAttribUL("memberid", userid);
    // Read after the insertion, so the new member is in the list and is skipped here. The others
    // get the note and, if SendToUser reports success, the member's item.
    for (const CRoomMember& m : m_ctx.Store().RoomMembers(roomId)) {
        if (m.userid == userid)
            continue;
        note.SetToUID(m.userid);
        if (m_ctx.SendToUser(m.userid, note))
            m_ctx.SendToUser(m.userid, MemberItem(roomId, member, "MEMBER_BASE_ITEM_LIST", m.userid));
    }
    // The new member gets the room and its full list before the note, so the note names a room it
    // has already been sent.
    SendRoom(userid, *room);
    note.SetToUID(userid);
    m_ctx.SendToUser(userid, note);
}

void CVodozadCommands::DeleteMember(CSession& s, const CCmdPacket& p)
{
    std::uint32_t roomId = p.GetAttribUL("vodozadid");
    std::uint32_t userid = p.GetAttribUL("userid");
    auto room = m_ctx.Store().FindRoom(roomId);
    auto answer = [&](std::uint16_t code) {
        CCmdPacket a("VUD_VODOZAD", "DELETE_VODOZAD_MEMBER", s.uid, s.uid);
        a.PutAttribUS("errcode", code);
        a.PutAttribUL("vodozadid", roomId);
        a.PutAttribUL("userid", userid);
        m_ctx.Send(s, a);
    };
    if (!room || !m_ctx.Store().IsRoomMember(roomId, userid))
        return answer(kDropMemberFailed);
    // The order of the tests decides the code: a plain member removing itself gets 28, because the
    // host test comes first; the creator doing so gets 29, as self is tested before creator; the
    // lecture user removing the creator gets 30.
    if (!IsHost(*room, s.uid))
        return answer(kDropMemberNotCreator);
    if (userid == s.uid)
        return answer(kDropMemberSelf);
    if (userid == room->creator)
        return answer(kDropMemberCreator);
    CCmdPacket note("VUD_VODOZAD", "DELETE_VODOZAD_MEMBER", s.uid, 0);
    note.PutAttribUS("errcode", kDropMemberOk);
    note.PutAttribUL("vodozadid", roomId);
    note.PutAttribUL("userid", userid);
    ToAudience(*room, note, s.uid);
    note.SetToUID(s.uid);
    m_ctx.Send(s, note);
    // Removed last, so that the member was still in the audience and heard of its own removal.
    m_ctx.Store().RemoveRoomMember(roomId, userid);
}

// Lets a user in by one of several ways. Hosts and admitted users skip three barriers: membership,
// lock and password. A listed member, or anybody if the type is 2, passes the first barrier but
// still meets the lock and the password.
void CVodozadCommands::Join(CSession& s, const CCmdPacket& p)
{
    std::uint32_t roomId = p.GetAttribUL("vodozadid");
    auto room = m_ctx.Store().FindRoom(roomId);
    if (!room)
        return RefuseJoin(s, kJoinNoRoom, roomId);
    if (s.roomId == roomId)
        return RefuseJoin(s, kJoinAlreadyInside, roomId);
    if (s.roomId != 0)
        return RefuseJoin(s, kJoinOtherRoom, roomId);
    const bool host = IsHost(*room, s.uid);
    // An accepted application and an open invitation count alike. Both are used up in Enter.
    const bool admitted = m_admitted[roomId].count(s.uid) != 0 || s.invitations.count(roomId) != 0;
    const bool member = m_ctx.Store().IsRoomMember(roomId, s.uid);
    if (!host && !admitted && room->type != 2 && !member)
        return RefuseJoin(s, kJoinNotMember, roomId);
    auto running = m_running.find(roomId);
    if (!host && !admitted && running != m_running.end() && running->second.lock)
        return RefuseJoin(s, kJoinLocked, roomId);
    if (!host && !admitted && !room->pass.empty() && p.GetAttrib("pass") != room->pass) {
        m_ctx.Log().Once(
            "room password", std::to_string(roomId) + " " + std::to_string(s.uid),
            "user " + std::to_string(s.uid) + " gave no or a wrong password for room " + std::to_string(roomId));
        return RefuseJoin(s, kJoinFailed, roomId);
    }
    Enter(s, *room);
}

// Checks no rights: its callers have done that. The entrant is brought up to date first, then
// those inside are told, then the audience.
void CVodozadCommands::Enter(CSession& s, const CRoom& room)
{
    const std::uint32_t roomId = room.vodozadid;
    // An admission is good for one entry; on coming back the user meets the checks of Join again.
    m_admitted[roomId].erase(s.uid);
    s.invitations.erase(roomId);
    // Set before SendEntry, which finds the users inside by their sessions and would otherwise
    // leave out or mislabel the entrant.
    s.roomId = roomId;
    SendEntry(s, room);
    CCmdPacket joined("VUD_VODOZAD", "JOIN_VODOZAD", s.uid, s.uid);
    joined.PutAttribUS("errcode", kJoinOk);
    joined.PutAttribUL("vodozadid", roomId);
    joined.PutAttribUL("memberid", s.uid);
    ToInside(roomId, joined, s.uid);
    // A guest is in no member list the others received, so an item with type 3 introduces it. It
    // is shared by several receivers, hence the address 0.
    if (!m_ctx.Store().IsRoomMember(roomId, s.uid))
        ToInside(roomId, MemberItem(roomId, CRoomMember{s.uid, kUnlistedMember}, "MEMBER_BASE_ITEM", 0), s.uid);
    AnnounceMemberStatus(room, s.uid, kMemberInside);
}

// Replays the room to the entrant in a fixed order: its own join, the room, listed members,
// unlisted users present, a join for each other user inside, their states and then the state of
// the room. This way members are introduced before packets about their state arrive.
void CVodozadCommands::SendEntry(CSession& s, const CRoom& room)
{
    const std::uint32_t roomId = room.vodozadid;
    CRunningRoom& run = Running(roomId);
    CCmdPacket joined("VUD_VODOZAD", "JOIN_VODOZAD", s.uid, s.uid);
    joined.PutAttribUS("errcode", kJoinOk);
    joined.PutAttribUL("vodozadid", roomId);
    joined.PutAttribUL("memberid", s.uid);
    m_ctx.Send(s, joined);
    m_ctx.Send(s, RoomItem(room, "VODOZAD_BASE_ITEM", s.uid));
    // Remembers who had an item already, so that the next loop adds just the guests, the entrant
    // included if it is one.
    std::set<std::uint32_t> listed;
    for (const CRoomMember& m : m_ctx.Store().RoomMembers(roomId)) {
        listed.insert(m.userid);
        m_ctx.Send(s, MemberItem(roomId, m, "MEMBER_BASE_ITEM", s.uid));
    }
    std::vector<CSession*> inside = m_ctx.Sessions().InRoom(roomId);
    for (CSession* in : inside)
        if (!listed.count(in->uid))
            m_ctx.Send(s, MemberItem(roomId, CRoomMember{in->uid, kUnlistedMember}, "MEMBER_BASE_ITEM", s.uid));
    for (CSession* in : inside) {
        if (in == &s)
            continue;
        CCmdPacket present("VUD_VODOZAD", "JOIN_VODOZAD", in->uid, s.uid);
        present.PutAttribUS("errcode", kJoinOk);
        present.PutAttribUL("vodozadid", roomId);
        present.PutAttribUL("memberid", in->uid);
        m_ctx.Send(s, present);
    }
    for (CSession* in : inside)
        if (in != &s)
            for (const CCmdPacket& p : run.MemberState(in->uid, roomId))
                m_ctx.Send(s, p);
    m_ctx.Send(s, run.RoomRunItem(roomId, room.creator, room.lecture, s.uid));
    for (const CCmdPacket& p : run.Holders(roomId))
        m_ctx.Send(s, p);
}

// Shared end of a stay: Leave, LeaveRoom and a kick come here. uid is used throughout instead of
// the session's own, and a session that is in no room is left as it is.
void CVodozadCommands::Exit(CSession& s, std::uint32_t uid, std::uint8_t statusAfter)
{
    const std::uint32_t roomId = s.roomId;
    if (roomId == 0)
        return;
    // Cleared before anything is sent or counted, so that InRoom covers only those who remain.
    s.roomId = 0;
    CCmdPacket left("VUD_VODOZAD", "LEAVE_VODOZAD", uid, 0);
    left.PutAttribUL("vodozadid", roomId);
    ToInside(roomId, left, uid);
    // What the member held goes with it; the room's memory with the last.
    if (m_ctx.Sessions().InRoom(roomId).empty())
        m_running.erase(roomId);
    else
        Running(roomId).Forget(uid);
    auto room = m_ctx.Store().FindRoom(roomId);
    if (!room)
        return;
    AnnounceMemberStatus(*room, uid, statusAfter);
    // A temporary room lives while somebody is inside.
    if (room->temporary && m_ctx.Sessions().InRoom(roomId).empty()) {
        CCmdPacket gone("VUD_VODOZAD", "DELETE_VODOZAD", uid, 0);
        gone.PutAttribUS("errcode", kDeleteOk);
        gone.PutAttribUL("vodozadid", roomId);
        // No one is excepted here, so the user who left last hears of it too if it is a member.
        ToAudience(*room, gone, 0);
        ForgetRoom(roomId);
    }
}

void CVodozadCommands::Leave(CSession& s, const CCmdPacket&)
{
    Exit(s, s.uid, kMemberOnline);
}

// Same way out as Leave, but the audience is told that the member is offline, not online.
void CVodozadCommands::LeaveRoom(CSession& session, std::uint32_t uid)
{
    Exit(session, uid, kMemberOffline);
}

// Returns a copy, so the caller cannot change the running room through it. Nothing comes back for
// a room that is not running, and the users inside are filled in from the sessions.
std::optional<CVodozadRoomState> CVodozadCommands::RoomState(std::uint32_t roomId)
{
    auto it = m_running.find(roomId);
    if (it == m_running.end())
        return std::nullopt;
    CVodozadRoomState state = it->second;
    for (CSession* in : m_ctx.Sessions().InRoom(roomId))
        state.inside.insert(in->uid);
    return state;
}

void CVodozadCommands::OnMemberSignedIn(std::uint32_t uid)
{
    for (std::uint32_t roomId : m_ctx.Store().RoomsOfMember(uid)) {
        CCmdPacket login("VUD_IM", "LOGIN", uid, 0);
        login.PutAttribUS("ret", 0);
        ToInside(roomId, login, uid);
    }
}

// Asks the managers inside the room to let the user in. The applicant gets an answer here only
// when the application fails; otherwise the next word comes from AnswerJoin. With no manager
// inside, nothing is stored.
void CVodozadCommands::ApplyJoin(CSession& s, const CCmdPacket& p)
{
    std::uint32_t roomId = p.GetAttribUL("vodozadid");
    auto room = m_ctx.Store().FindRoom(roomId);
    if (!room)
        return Answer(s, "APPLY_JOIN_VODOZAD", kApplyNoRoom, roomId);
    if (s.roomId == roomId)
        return Answer(s, "APPLY_JOIN_VODOZAD", kApplyInside, roomId);
    if (IsHost(*room, s.uid) || m_ctx.Store().IsRoomMember(roomId, s.uid))
        return Answer(s, "APPLY_JOIN_VODOZAD", kApplyIsMember, roomId);
    std::vector<CSession*> admitters;
    for (CSession* inside : m_ctx.Sessions().InRoom(roomId))
        if (MayAdmit(*room, inside->uid))
            admitters.push_back(inside);
    if (admitters.empty())
        return Answer(s, "APPLY_JOIN_VODOZAD", kApplyClosed, roomId);
    m_applications[roomId].insert(s.uid);
    auto self = m_ctx.Account(s.uid);
    CCmdPacket request("VUD_VODOZAD", "APPLY_JOIN_VODOZAD", s.uid, 0);
    request.PutAttribUS("errcode", kApplyOk);
    request.PutAttribUL("vodozadid", roomId);
    // The name given in the packet wins; an empty one is replaced by the account's, if there is an
    // account.
    request.PutAttrib("username",
                      p.GetAttrib("username").empty() && self ? m_ctx.ShowName(*self) : p.GetAttrib("username"));
    for (CSession* a : admitters) {
        request.SetToUID(a->uid);
        m_ctx.Send(*a, request);
    }
}

// Accepting does not move the applicant into the room: it leaves an entry in m_admitted, and the
// applicant's later JOIN_VODOZAD gets past the barriers with it.
void CVodozadCommands::AnswerJoin(CSession& s, const CCmdPacket& p)
{
    const bool accept = p.GetCmd() == "ACCEPT_JOIN_VODOZAD";
    std::uint32_t roomId = p.GetAttribUL("vodozadid");
    if (roomId == 0)
        roomId = s.roomId;
    std::uint32_t applicant = p.GetToUID();
    auto room = m_ctx.Store().FindRoom(roomId);
    auto pending = m_applications.find(roomId);
    if (!room || !MayAdmit(*room, s.uid) || pending == m_applications.end() || !pending->second.count(applicant))
        return m_ctx.Refuse(s, "VUD_VODOZAD", p.GetCmd(), "no such application or not the room's host");
    // Removed on either answer, so the first manager to reply decides and a second reply is
    // refused.
    pending->second.erase(applicant);
    if (accept)
        m_admitted[roomId].insert(applicant);
    CCmdPacket out(p);
    out.SetFromUID(s.uid);
    out.SetToUID(applicant);
    out.PutAttribUL("vodozadid", roomId);
    m_ctx.SendToUser(applicant, out);
}

void CVodozadCommands::Invite(CSession& s, const CCmdPacket& p)
{
    std::uint32_t roomId = p.GetAttribUL("vodozadid");
    std::uint32_t target = p.GetToUID();
    if (roomId == 0 || s.roomId != roomId)
        return m_ctx.Refuse(s, "VUD_VODOZAD", "INVITE_MEMBER", "inviter is not inside the room");
    CSession* to = m_ctx.Sessions().FindUser(target);
    if (!to || to == &s)
        return;
    // One invitation is kept per room. If user 5 invites and then user 6, the entry says 6, and an
    // answer addressed to 5 is refused.
    to->invitations[roomId] = s.uid;
    CCmdPacket out("VUD_VODOZAD", "INVITE_MEMBER", s.uid, target);
    out.PutAttribUL("vodozadid", roomId);
    m_ctx.Send(*to, out);
}

void CVodozadCommands::AnswerInvitation(CSession& s, const CCmdPacket& p)
{
    const bool accept = p.GetCmd() == "ACCEPT_INVITATION";
    std::uint32_t roomId = p.GetAttribUL("vodozadid");
    std::uint32_t inviter = p.GetToUID();
    auto it = s.invitations.find(roomId);
    if (it == s.invitations.end() || it->second != inviter)
        return m_ctx.Refuse(s, "VUD_VODOZAD", p.GetCmd(), "no such invitation");
    CCmdPacket out("VUD_VODOZAD", p.GetCmd(), s.uid, inviter);
    out.PutAttribUL("vodozadid", roomId);
    m_ctx.SendToUser(inviter, out);
    if (!accept) {
        // On acceptance the entry stays until Enter erases it, so after a refusal for being in
        // another room Join can still use it.
        s.invitations.erase(it);
        return;
    }
    // Accepting is the request to enter: the client sends nothing more.
    auto room = m_ctx.Store().FindRoom(roomId);
    if (!room)
        return RefuseJoin(s, kJoinNoRoom, roomId);
    if (s.roomId != 0)
        return RefuseJoin(s, s.roomId == roomId ? kJoinAlreadyInside : kJoinOtherRoom, roomId);
    Enter(s, *room);
}

void CVodozadCommands::CreateTemp(CSession& s, const CCmdPacket& p)
{
    CRoom room;
    room.name = p.GetAttrib("vodozadname");
    room.creator = s.uid;
    room.type = 1;
    room.temporary = true;
    room.starttime = m_ctx.Now();
    CCmdPacket answer("VUD_VODOZAD", "CREATE_TEMP_VODOZAD", s.uid, s.uid);
    room.vodozadid = room.name.empty() || !RoomTextsFit(room) ? 0 : m_ctx.Store().AddRoom(room);
    if (room.vodozadid == 0) {
        answer.PutAttrib("ret", "failed");
        m_ctx.Send(s, answer);
        return;
    }
    m_ctx.Store().AddRoomMember(room.vodozadid, s.uid, 1);
    for (std::uint32_t uid : MemberList(p))
        if (uid != s.uid && m_ctx.Account(uid))
            m_ctx.Store().AddRoomMember(room.vodozadid, uid, 0);
    std::vector<CRoomMember> members = m_ctx.Store().RoomMembers(room.vodozadid);
    // The members get the room and its list before the answer or an invitation mentions its id.
    for (const CRoomMember& m : members)
        SendRoom(m.userid, room);
    answer.PutAttrib("ret", "success");
    answer.PutAttribUL("vodozadid", room.vodozadid);
    m_ctx.Send(s, answer);
    for (const CRoomMember& m : members) {
        if (m.userid == s.uid)
            continue;
        if (CSession* to = m_ctx.Sessions().FindUser(m.userid)) {
            // AnswerInvitation compares the reply with this entry; members who are signed out get
            // neither entry nor packet.
            to->invitations[room.vodozadid] = s.uid;
            CCmdPacket invite("VUD_VODOZAD", "INVITE_MEMBER", s.uid, m.userid);
            invite.PutAttribUL("vodozadid", room.vodozadid);
            m_ctx.Send(*to, invite);
        }
    }
}

// Handles what is sent from within a room, in stages: find the room, branch off commands with
// their own method, test rights, and then apply and deliver. A command no test mentions goes
// through to the end, so a new one that needs a right must be added to the tests.
void CVodozadCommands::InRoom(CSession& s, const CCmdPacket& p)
{
    const std::string cmd = p.GetCmd();
    const std::uint32_t roomId = s.roomId;
    if (roomId == 0)
        return m_ctx.Refuse(s, "VUD_VODOZAD", cmd, "not inside a room");
    // Commands that name a room must name the sender's own.
    std::uint32_t named = p.GetAttribUL("vodozadid");
    if (named != 0 && named != roomId)
        return m_ctx.Refuse(s, "VUD_VODOZAD", cmd, "names another room");
    auto room = m_ctx.Store().FindRoom(roomId);
    if (!room)
        return m_ctx.Refuse(s, "VUD_VODOZAD", cmd, "the room is gone");
    CRunningRoom& run = Running(roomId);
    const bool manager = MayAdmit(*room, s.uid);
    const std::uint32_t member = p.GetAttribUL("memberid");
    auto refuse = [&](const std::string& what, const char* why) { m_ctx.Refuse(s, "VUD_VODOZAD", what, why); };

    if (cmd == "LOCK_VODOZAD" || cmd == "SET_CHAT_MODE" || cmd == "LOCK_DATA_VODOZAD")
        return Toggle(s, *room, run, p);
    if (cmd == "SET_HOST_MAN" || cmd == "STOP_HOST_MAN")
        return HostMan(s, *room, run, p);
    if (cmd == "LAUNCH_POLL")
        return manager ? LaunchPoll(s, run, p) : refuse(cmd, "not the room's creator, host or chair");
    if (cmd == "POLL")
        return Poll(s, run, p);

    static const std::set<std::string> kManagers = {"SET_SPOKEN_MAN",    "BROCAST_AUDIOVIDEO", "BROCAST_AUDIO",
                                                    "BROCAST_VIDEO",     "STOP_BROCAST",       "SET_VODOZAD_TMTYPE",
                                                    "OPEN_DESKTOP",      "CLOSE_DESKTOP",      "AFFICHE",
                                                    "ACCEPT_SPOKEN_MAN", "REJECT_SPOKEN_MAN"};
    if (kManagers.count(cmd) && !manager)
        return refuse(cmd, "not the room's creator, host or chair");
    // User 5 may end its own turn with memberid 5, while memberid 6 takes a manager.
    if (cmd == "STOP_SPOKEN_MAN" && !manager && member != s.uid)
        return refuse(cmd, "not a manager or the speaker");
    if ((cmd == "OPEN_WB" || cmd == "CLOSE_WB") && !manager && !run.wbControl.count(s.uid))
        return refuse(cmd, "no whiteboard control");
    if ((cmd == "OPEN_IESYNC" || cmd == "CLOSE_IESYNC") && !manager && !run.ieControl.count(s.uid))
        return refuse(cmd, "no co-browsing control");
    // A second board or share would leave the first one's viewers on a
    // channel nobody feeds.
    if ((cmd == "OPEN_WB" && run.wbopen) || (cmd == "OPEN_DESKTOP" && run.desktopopen))
        return refuse(cmd, "already open");
    if (cmd == "AFFICHE" && !m_ctx.Fits(s, "VUD_VODOZAD", "AFFICHE", p.GetAttrib("text"), kAnnouncement))
        return;
    if (cmd == "MEMBER_RUN_ITEM" && !run.MayAddChannel(s.uid, p.GetAttribUL("channelindex")))
        return refuse(cmd, "more channels than a member announces");
    if (cmd == "USER_DATA" && !MayPassUserData(*room, run, s.uid, p))
        return refuse(cmd + " " + p.GetAttrib("subcmd"), "no right to it in this room");

    // The copy keeps the packet's attributes, but the sender is taken from the session and not
    // from the packet.
    CCmdPacket out(p);
    out.SetFromUID(s.uid);
    if (cmd == "APPLY_SPOKEN_MAN") {
        run.applicants.insert(s.uid);
        // Only those who may grant the floor are asked.
        for (CSession* in : m_ctx.Sessions().InRoom(roomId))
            if (in != &s && MayAdmit(*room, in->uid)) {
                out.SetToUID(in->uid);
                m_ctx.Send(*in, out);
            }
        return;
    }
    if (cmd == "ACCEPT_SPOKEN_MAN" || cmd == "REJECT_SPOKEN_MAN") {
        const std::uint32_t applicant = p.GetToUID();
        if (!run.applicants.count(applicant))
            return refuse(cmd, "no such floor request");
        run.applicants.erase(applicant);
        if (cmd == "REJECT_SPOKEN_MAN")
            return Deliver(s, out);
        // The packet is addressed to the applicant but goes to everybody, so memberid has to say
        // who got the floor.
        out.PutAttribUL("memberid", applicant);
        run.Apply(s.uid, out);
        // Everybody learns the new speaker and receives it.
        ToInside(roomId, out, 0);
        return;
    }
    if (cmd == "VODOZAD_MESSAGE") {
        // The receiver cannot tell a private line from one to everybody:
        // whether one may go to a single member is decided here.
        const std::uint32_t to = p.GetToUID();
        // Outside chat mode 1 a plain member may write to everybody (0), but not to another user;
        // managers may in any mode.
        if (to != 0 && to != s.uid && run.chatmode != 1 && !manager)
            return refuse(cmd, "private chat outside free discussion");
        out.PutAttribUL("time", m_ctx.Now());
    }
    run.Apply(s.uid, out);
    Deliver(s, out);
    if (cmd == "USER_DATA" && p.GetAttrib("subcmd") == "KICK_OUT") {
        // Comes after Deliver, which reaches a target only while it is inside: the kicked user
        // must get the packet before Exit takes it out.
        CSession* target = m_ctx.Sessions().FindUser(p.GetToUID());
        if (target && target->roomId == roomId && target != &s)
            Exit(*target, target->uid, kMemberOnline);
    }
}

// The address picks the receivers. For sender 5, address 5 means everybody inside and 5 too, 0
// means everybody but 5, and 8 means user 8 alone, who gets nothing unless it is in the same room.
void CVodozadCommands::Deliver(CSession& s, const CCmdPacket& out)
{
    const std::uint32_t target = out.GetToUID();
    if (target == s.uid)
        return ToInside(s.roomId, out, 0);
    if (target == 0)
        return ToInside(s.roomId, out, s.uid);
    CSession* to = m_ctx.Sessions().FindUser(target);
    if (to && to->roomId == s.roomId)
        m_ctx.Send(*to, out);
}

// One method for three switches, which differ in the field they set and their result codes.
// Whatever is neither the room lock nor the chat mode is the data lock.
void CVodozadCommands::Toggle(CSession& s, const CRoom& room, CRunningRoom& run, const CCmdPacket& p)
{
    const std::string cmd = p.GetCmd();
    const bool chat = cmd == "SET_CHAT_MODE";
    const bool lock = cmd == "LOCK_VODOZAD";
    const std::uint16_t done = lock ? kLockDone : chat ? kChatModeDone : kDataLockDone;
    const std::uint16_t notManager = lock ? kLockNotManager : chat ? kChatModeNotManager : kDataLockNotManager;
    CCmdPacket out("VUD_VODOZAD", cmd, s.uid, s.uid);
    out.PutAttribUL("vodozadid", room.vodozadid);
    if (chat)
        out.PutAttribUC("chatmode", p.GetAttribUC("chatmode"));
    else
        out.PutAttribBL("lock", p.GetAttribBL("lock"));
    // The refusal goes to the sender alone and repeats the value asked for, not the one in force.
    if (!MayAdmit(room, s.uid)) {
        out.PutAttribUS("errcode", notManager);
        m_ctx.Send(s, out);
        return;
    }
    if (lock)
        run.lock = p.GetAttribBL("lock");
    else if (chat)
        run.chatmode = p.GetAttribUC("chatmode");
    else
        run.datalock = p.GetAttribBL("lock");
    out.PutAttribUS("errcode", done);
    ToInside(room.vodozadid, out, 0);
}

// Gives or takes a chair for a user inside the room. A manager may do both for anybody; other
// users may give up their own chair, or claim one with the room's chair password.
void CVodozadCommands::HostMan(CSession& s, const CRoom& room, CRunningRoom& run, const CCmdPacket& p)
{
    const std::string cmd = p.GetCmd();
    const bool set = cmd == "SET_HOST_MAN";
    const std::uint32_t member = p.GetAttribUL("memberid");
    CSession* target = m_ctx.Sessions().FindUser(member);
    if (!target || target->roomId != room.vodozadid)
        return m_ctx.Refuse(s, "VUD_VODOZAD", cmd, "names nobody inside the room");
    bool allowed = MayAdmit(room, s.uid) || (!set && member == s.uid);
    // A claim is for oneself: user 5 naming memberid 6 is not asked for a password but refused
    // further down.
    if (!allowed && set && member == s.uid) {
        // A room without a chair password has no chair to claim.
        const std::string typed = p.GetAttrib("hostpass");
        allowed = !room.hostpass.empty() && typed == room.hostpass;
        if (!allowed) {
            // The claim's text is the user's secret, right or wrong: it is
            // neither echoed nor logged.
            m_ctx.Log().Once("chair claim", std::to_string(room.vodozadid) + " " + std::to_string(s.uid),
                             "user " + std::to_string(s.uid) + " gave a wrong chair password for room " +
                                 std::to_string(room.vodozadid));
            CCmdPacket refused("VUD_VODOZAD", cmd, s.uid, s.uid);
            refused.PutAttribUL("vodozadid", room.vodozadid);
            refused.PutAttribUL("memberid", member);
            refused.PutAttribUS("errcode", kChairPasswordWrong);
            m_ctx.Send(s, refused);
            return;
        }
    }
    if (!allowed)
        return m_ctx.Refuse(s, "VUD_VODOZAD", cmd, "not the room's creator, host or chair");
    if (set)
        run.chairs.insert(member);
    else
        run.chairs.erase(member);
    // Built afresh instead of copying p, which may carry the password typed for the claim.
    CCmdPacket out("VUD_VODOZAD", cmd, s.uid, s.uid);
    out.PutAttribUL("vodozadid", room.vodozadid);
    out.PutAttribUL("memberid", member);
    ToInside(room.vodozadid, out, 0);
}

void CVodozadCommands::LaunchPoll(CSession& s, CRunningRoom& run, const CCmdPacket& p)
{
    const std::uint32_t count = p.GetAttribUL("optioncount");
    if (count < kMinPollOptions || count > kMaxPollOptions)
        return m_ctx.Refuse(s, "VUD_VODOZAD", "LAUNCH_POLL", "not 2 to 10 options");
    // The vote is put together here and moved into the room after the last test, so a refused
    // launch leaves a running vote as it was.
    CRoomVote vote;
    vote.id = p.GetAttribUL("id");
    vote.subject = p.GetAttrib("subject");
    vote.multichoose = p.GetAttribBL("multichoose");
    if (vote.subject.empty() || !m_ctx.Fits(s, "VUD_VODOZAD", "LAUNCH_POLL", vote.subject, kPollSubject) ||
        !m_ctx.Fits(s, "VUD_VODOZAD", "LAUNCH_POLL", p.GetAttrib("describe"), kPollDescription))
        return;
    // Options are numbered from 0: with a count of 3 they are option0, option1 and option2.
    for (std::uint32_t k = 0; k < count; ++k) {
        std::string option = p.GetAttrib("option" + std::to_string(k));
        if (!m_ctx.Fits(s, "VUD_VODOZAD", "LAUNCH_POLL", option, kPollOption))
            return;
        vote.options.push_back(std::move(option));
    }
    // One counter per option at the same position, which Poll relies on when it counts by row.
    vote.counts.assign(count, 0);
    // Replaces an earlier vote together with its voters, so those who voted in it may vote again.
    run.vote = std::move(vote);
    run.hasVote = true;
    CCmdPacket out(p);
    out.SetFromUID(s.uid);
    out.SetToUID(0);
    Deliver(s, out);
}

void CVodozadCommands::Poll(CSession& s, CRunningRoom& run, const CCmdPacket& p)
{
    const std::uint32_t to = p.GetToUID();
    if (to != 0 && to != s.uid)
        return m_ctx.Refuse(s, "VUD_VODOZAD", "POLL", "addressed to a member");
    // The id ties the ballot to the vote now open, so one filled in for an earlier vote with
    // another id is refused.
    if (!run.hasVote || p.GetAttribUL("id") != run.vote.id)
        return m_ctx.Refuse(s, "VUD_VODOZAD", "POLL", "no such vote running");
    if (run.vote.voted.count(s.uid))
        return m_ctx.Refuse(s, "VUD_VODOZAD", "POLL", "voted already");
    const std::uint32_t count = p.GetAttribUL("optioncount");
    if (count == 0 || count > run.vote.options.size() || (count > 1 && !run.vote.multichoose))
        return m_ctx.Refuse(s, "VUD_VODOZAD", "POLL", "a choice the vote does not offer");
    std::set<std::uint32_t> chosen;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t row = p.GetAttribUL("optionid" + std::to_string(k));
        // insert reports a repeat through second: with three options, rows 1 and 1 are refused, as
        // is row 3.
        if (row >= run.vote.options.size() || !chosen.insert(row).second)
            return m_ctx.Refuse(s, "VUD_VODOZAD", "POLL", "a choice the vote does not offer");
    }
    // Counted only after the last row has passed, so a refused ballot leaves the counts alone and
    // the user may try again.
    run.vote.voted.insert(s.uid);
    for (std::uint32_t row : chosen)
        ++run.vote.counts[row];
    ToInside(s.roomId, run.PollResult(s.roomId), 0);
}
