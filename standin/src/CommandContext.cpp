/*
 * Carries answers and notices from the command handlers to sessions, and keeps the rules on who
 * receives them. Sends by user id look up the session in the registry and end at the
 * ISessionSender; the list sends rewrite the receiver's id in their own copy of the packet for
 * each target. Presence changes fan out from the store's friend, group and room lists, then to the
 * signed-in sessions of the same domain. Bulletins are stored first and fetched later, one per
 * request.
 */
#include "CommandContext.h"

#include <ctime>

#include "PacketRecords.h"

// The references and a given slow are borrowed and must outlive the context. Without slow, m_slow
// points into this very object.
CCommandContext::CCommandContext(CStandinStore& store, CSessionRegistry& sessions, ISessionSender& sender,
                                 CStandinLog& log, const CStandinSettings& settings, const CServerScript& script,
                                 Clock clock, ISlowWork* slow)
    : m_store(store),
      m_sessions(sessions),
      m_sender(sender),
      m_log(log),
      m_settings(settings),
      m_script(script),
      m_clock(std::move(clock)),
      m_slow(slow ? slow : &m_inline)
{
}

std::uint32_t CCommandContext::Now() const
{
    return m_clock ? m_clock() : static_cast<std::uint32_t>(std::time(nullptr));
}

void CCommandContext::Send(const CSession& session, const CCmdPacket& packet)
{
    m_sender.SendPacket(session.id, packet);
}

bool CCommandContext::SendToUser(std::uint32_t uid, const CCmdPacket& packet)
{
    // A closing session counts as off line, so the caller gets false for it too.
    CSession* s = m_sessions.FindUser(uid);
    if (!s || s->closing)
        return false;
    m_sender.SendPacket(s->id, packet);
    return true;
}

void CCommandContext::SendToSessions(const std::vector<CSession*>& sessions, CCmdPacket packet,
                                     std::uint32_t except)
{
    for (CSession* s : sessions) {
        if (s->uid == except || s->closing)
            continue;
        packet.SetToUID(s->uid);
        Send(*s, packet);
    }
}

void CCommandContext::Close(CSession& session)
{
    // Marked before the sender is told: SendToUser, the list sends and the handler's OnPacket then
    // pass the session over. Send itself does not look at the flag.
    session.closing = true;
    m_sender.CloseSession(session.id);
}

std::string CCommandContext::DepartName(std::uint32_t departid)
{
    // 0 stands for no department and needs no lookup; an id the store does not find gives an empty
    // name as well.
    if (departid == 0)
        return "";
    auto d = m_store.FindDepart(departid);
    return d ? d->name : std::string();
}

std::string CCommandContext::ShowName(const CAccount& account) const
{
    return account.nickname.empty() ? account.username : account.nickname;
}

void CCommandContext::PutUser(CCmdPacket& packet, const CAccount& account)
{
    WriteUserInfo(packet, account, m_sessions.VisibleStatusOf(account.userid), DepartName(account.departid));
}

void CCommandContext::AnnouncePresence(std::uint32_t uid, std::uint8_t status, std::uint32_t departid,
                                       const std::string& domain)
{
    CCmdPacket friendNote("VUD_IM", "UPDATE_USER_STATUS", uid, 0);
    friendNote.PutAttribUC("status", status);
    // Nobody is left out here, while the group and room notices below skip uid itself. A friend
    // who shares a group with the user gets a packet for each relation.
    SendToUsers(m_store.Friends(uid), friendNote, 0);
    for (const CWorkGroup& g : m_store.GroupsOf(uid)) {
        CCmdPacket p("VUD_GROUP", "UPDATE_MEMBER_STATUS", uid, 0);
        p.PutAttribUL("groupid", g.groupid);
        p.PutAttribUC("status", status);
        SendToUsers(m_store.GroupMembers(g.groupid), p, uid);
    }
    for (std::uint32_t roomId : m_store.RoomsOfMember(uid)) {
        CSession* self = m_sessions.FindUser(uid);
        // Status 0 wins over the room. Otherwise a user whose session has roomId 7 is announced
        // with 2 to the members of room 7 and with 1 to those of room 9.
        std::uint8_t roomStatus = status == 0 ? 0 : (self && self->roomId == roomId ? 2 : 1);
        CCmdPacket p("VUD_VODOZAD", "UPDATE_MEMBER_STATUS", uid, 0);
        p.PutAttribUL("vodozadid", roomId);
        p.PutAttribUL("userid", uid);
        p.PutAttribUC("status", roomStatus);
        SendToUsers(m_store.RoomMembers(roomId), p, uid);
    }
    // Users outside every department are not part of the organisation tree,
    // and telling the whole domain about them would cost a packet per user.
    if (departid == 0)
        return;
    for (CSession* s : m_sessions.SignedIn()) {
        if (s->uid == uid || s->closing || s->domain != domain)
            continue;
        CCmdPacket p("VUD_DEPART", "UPDATE_MEMBER_STATUS", uid, s->uid);
        p.PutAttribUC("status", status);
        p.PutAttribUL("departid", departid);
        Send(*s, p);
    }
}

void CCommandContext::Refuse(const CSession& session, const std::string& vud, const std::string& cmd, const char* why)
{
    // Nothing goes back to the client; the refusal shows only in the log.
    m_log.Once("refused", vud + " " + cmd + " " + why,
               "user " + std::to_string(session.uid) + ": " + vud + " " + cmd + " refused (" + why + ")");
}

bool CCommandContext::Fits(const CSession& session, const char* vud, const char* cmd, const std::string& text,
                           std::size_t maxBytes)
{
    // The limit itself still fits: with maxBytes 64, a text of 64 bytes passes and one of 65 is
    // refused.
    if (text.size() <= maxBytes)
        return true;
    Refuse(session, vud, cmd, "a text longer than the server keeps");
    return false;
}

CBulletin CCommandContext::MakeBulletin(std::uint32_t touid, std::uint32_t fromuid, std::uint8_t type,
                                        const std::string& msg)
{
    CBulletin b;
    b.touid = touid;
    b.fromuid = fromuid;
    auto sender = Account(fromuid);
    // The name is fixed at this moment and is empty when the sender's account is not found. The
    // group id is not set here: a caller that needs one must fill it in before PostBulletin, which
    // chooses the namespace by it.
    b.fromusername = sender ? sender->username : std::string();
    b.time = Now();
    b.msg = msg;
    b.type = type;
    return b;
}

void CCommandContext::PostBulletin(const CBulletin& b)
{
    // Stored before the notice goes out, because the notice carries no text: the client fetches
    // the bulletin in answer to it. For a user off line the notice is dropped and the bulletin
    // waits in the store.
    m_store.AddBulletin(b);
    bool ofGroup = b.type == 4 || b.groupid != 0;
    SendToUser(b.touid, CCmdPacket(ofGroup ? "VUD_GROUP" : "VUD_IM", "HAS_BULLETIN", b.touid, b.touid));
}

void CCommandContext::SendNextBulletin(CSession& s, bool ofGroups, const char* vud, const char* cmd)
{
    CBulletin b;
    // One fetch delivers at most one bulletin, so the client has to ask again for the next.
    if (!m_store.NextBulletin(s.uid, ofGroups, b))
        return;
    CCmdPacket answer(vud, cmd, b.fromuid, s.uid);
    answer.PutAttrib("fromusername", b.fromusername);
    answer.PutAttribUL("time", b.time);
    answer.PutAttrib("msg", b.msg);
    answer.PutAttribUC("type", b.type);
    answer.PutAttribUL("groupid", b.groupid);
    Send(s, answer);
}
