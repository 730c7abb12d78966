#include "SignInCommands.h"

#include "PacketRecords.h"
#include "PasswordHasher.h"
#include "VodozadCommands.h"

namespace {

// Names and passwords are single-line texts of reasonable length; anything
// else is refused before it reaches the database.
bool IsPlainText(const std::string& s, std::size_t maxLen)
{
    if (s.empty() || s.size() > maxLen)
        return false;
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

}  // namespace

CSignInCommands::CSignInCommands(CCommandContext& context, CVodozadCommands& rooms) : m_ctx(context), m_rooms(rooms) {}

void CSignInCommands::Refuse(CSession& session, std::uint16_t code, const char* why)
{
    m_ctx.Log().Info("login refused with code " + std::to_string(code) + " (" + why + ")");
    CCmdPacket answer("VUD_IM", "LOGIN", 0, 0);
    answer.PutAttribUS("ret", code);
    m_ctx.Send(session, answer);
    m_ctx.Close(session);
}

void CSignInCommands::Login(CSession& session, const CCmdPacket& packet)
{
    if (session.uid != 0) {
        m_ctx.Refuse(session, "VUD_IM", "LOGIN", "already signed in on this connection");
        return;
    }
    const std::string username = packet.GetAttrib("username");
    const std::string domain = packet.GetAttrib("domain");
    if (!m_ctx.Store().DomainExists(domain))
        return Refuse(session, 6, "unknown domain");
    std::optional<CAccount> account = m_ctx.Store().FindAccount(username, domain);
    if (!account)
        return Refuse(session, 3, "unknown account");
    CPasswordHash hash;
    if (!m_ctx.Store().GetPasswordHash(account->userid, hash))
        return Refuse(session, 2, "the database failed");
    if (!CPasswordHasher::Verify(packet.GetAttrib("userpass"), hash))
        return Refuse(session, 4, "wrong password");

    const std::uint32_t uid = account->userid;
    if (CSession* previous = m_ctx.Sessions().Bind(session, uid))
        KickOut(*previous, uid);
    session.status = 1;
    session.domain = account->domain;
    session.departid = account->departid;
    m_ctx.Store().ResetDelivered(uid);
    m_ctx.Log().Info("user " + std::to_string(uid) + " signed in");

    CCmdPacket info("VUD_IM", "LOCAL_USER_INFO", uid, uid);
    WriteUserInfo(info, *account, session.status, m_ctx.DepartName(account->departid));
    CCmdPacket answer("VUD_IM", "LOGIN", uid, uid);
    answer.PutAttribUS("ret", 0);
    if (m_ctx.Script().loginBeforeUserInfo) {
        m_ctx.Send(session, answer);
        m_ctx.Send(session, info);
    } else {
        m_ctx.Send(session, info);
        m_ctx.Send(session, answer);
    }

    // The public address as this server sees the client: on loopback that is
    // 127.0.0.1 and the client's own port.
    CCmdPacket nat("VUD_IM", "LOCAL_NAT_ADDR", uid, uid);
    nat.PutAttribUL("natip", session.remoteIp);
    nat.PutAttribUS("natport", session.remotePort);
    m_ctx.Send(session, nat);
    CCmdPacket mcu("VUD_IM", "MCU_ITEM", uid, uid);
    for (const char* key : {"ip0", "ip1", "ip2"})
        mcu.PutAttrib(key, m_ctx.Settings().listenAddress);
    mcu.PutAttribUS("port", m_ctx.Settings().mcuPort);
    m_ctx.Send(session, mcu);
    if (m_ctx.Store().HasBulletin(uid, true))
        m_ctx.Send(session, CCmdPacket("VUD_GROUP", "HAS_BULLETIN", uid, uid));

    m_ctx.AnnouncePresence(uid, VisibleStatus(session.status), session.departid, session.domain);
    m_rooms.OnMemberSignedIn(uid);
}

void CSignInCommands::KickOut(CSession& previous, std::uint32_t uid)
{
    m_ctx.Log().Info("user " + std::to_string(uid) + " signed in again: the earlier session is kicked out");
    m_rooms.LeaveRoom(previous, uid);
    m_ctx.Send(previous, CCmdPacket("VUD_IM", "KICK_OUT", uid, uid));
    m_ctx.Close(previous);
}

void CSignInCommands::Register(CSession& session, const CCmdPacket& packet)
{
    auto answer = [&](const char* ret) {
        CCmdPacket reply("VUD_IM", "REG", 0, 0);
        reply.PutAttrib("ret", ret);
        m_ctx.Send(session, reply);
        // A refused registration ends the session on the client's side too.
        if (std::string(ret) != "ok")
            m_ctx.Close(session);
    };
    if (session.uid != 0) {
        m_ctx.Refuse(session, "VUD_IM", "REG", "already signed in on this connection");
        return;
    }
    CAccount a;
    a.username = packet.GetAttrib("username");
    a.domain = packet.GetAttrib("domain");
    const std::string password = packet.GetAttrib("password");
    if (!m_ctx.Store().DomainExists(a.domain))
        return answer("domain");
    if (!IsPlainText(a.username, 64) || !IsPlainText(password, 128))
        return answer("invalid");
    if (m_ctx.Store().FindAccount(a.username, a.domain))
        return answer("exist");
    a.nickname = packet.GetAttrib("nickname");
    a.email = packet.GetAttrib("email");
    a.birthday = packet.GetAttrib("birthday");
    a.job = packet.GetAttrib("job");
    a.education = packet.GetAttrib("education");
    a.title = packet.GetAttrib("title");
    a.telephone = packet.GetAttrib("telephone");
    a.mobile = packet.GetAttrib("mobile");
    a.province = packet.GetAttrib("province");
    a.region = packet.GetAttrib("region");
    a.streetaddr = packet.GetAttrib("streetaddr");
    a.postalcode = packet.GetAttrib("postalcode");
    a.gender = packet.GetAttrib("gender");
    a.showemail = packet.GetAttribUC("showemail");
    CPasswordHash hash;
    if (!CPasswordHasher::Make(password, m_ctx.Settings().hashIterations, hash))
        return answer("error");
    std::uint32_t uid = m_ctx.Store().AddAccount(a, hash);
    if (uid == 0) {
        m_ctx.Log().Info("registration failed in the database: " + m_ctx.Store().LastError());
        return answer("error");
    }
    m_ctx.Log().Info("user " + std::to_string(uid) + " registered");
    answer("ok");
}

void CSignInCommands::SignOut(CSession& session)
{
    const std::uint32_t uid = session.uid;
    if (uid == 0)
        return;
    const std::uint32_t departid = session.departid;
    const std::string domain = session.domain;
    const bool wasVisible = VisibleStatus(session.status) != 0;
    m_rooms.LeaveRoom(session, uid);
    m_ctx.Sessions().Remove(session.id);
    m_ctx.Log().Info("user " + std::to_string(uid) + " signed out");
    if (wasVisible)
        m_ctx.AnnouncePresence(uid, 0, departid, domain);
}
