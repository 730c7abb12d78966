/*
 * Routes each received packet to the command group of its namespace. OnFrame turns bytes into a
 * packet, and OnPacket finds the session, sends one without a user id to sign-in and passes the
 * rest on. The groups share one context, and through it one session registry, so a change to a
 * session by one group is seen by the others. OnDisconnected lets the groups release what they
 * hold for the session before it leaves the registry.
 */
#include "CommandHandler.h"

// The members are built in the order of their declaration: the registry before the context that
// refers to it, the context before the groups, and m_vodozad before m_signIn, which is given both.
CCommandHandler::CCommandHandler(CStandinStore& store, ISessionSender& sender, CStandinLog& log,
                                 const CStandinSettings& settings, const CServerScript& script,
                                 CCommandContext::Clock clock, ISlowWork* slow)
    : m_ctx(store, m_sessions, sender, log, settings, script, std::move(clock), slow),
      m_vodozad(m_ctx),
      m_signIn(m_ctx, m_vodozad),
      m_im(m_ctx),
      m_offline(m_ctx),
      m_p2pDirectory(m_ctx),
      m_group(m_ctx),
      m_depart(m_ctx)
{
}

void CCommandHandler::OnConnected(SessionId id, std::uint32_t remoteIp, std::uint16_t remotePort)
{
    m_sessions.Add(id, remoteIp, remotePort);
}

void CCommandHandler::OnFrame(SessionId id, const char* data, std::uint32_t len)
{
    // The client drops frames shorter than 2 bytes; they carry no packet.
    if (len < 2) {
        m_ctx.Log().Once("short frame", "a frame of fewer than 2 bytes was dropped");
        return;
    }
    OnPacket(id, CCmdPacket(data, len));
}

void CCommandHandler::OnPacket(SessionId id, const CCmdPacket& packet)
{
    CSession* session = m_sessions.Find(id);
    // A closing session stays registered until OnDisconnected, so packets that still arrive for it
    // are dropped here.
    if (!session || session->closing)
        return;
    const std::string vud = packet.GetVud();
    const std::string cmd = packet.GetCmd();
    if (session->uid == 0) {
        if (vud == "VUD_IM" && cmd == "LOGIN")
            m_signIn.Login(*session, packet);
        else if (vud == "VUD_IM" && cmd == "REG")
            m_signIn.Register(*session, packet);
        else
            m_ctx.Log().Once("before login", vud + " " + cmd, "a packet before login was dropped: " + vud + " " + cmd);
        return;
    }
    bool known = false;
    if (vud == "VUD_IM") {
        if (cmd == "LOGIN" || cmd == "REG") {
            m_ctx.Refuse(*session, vud, cmd, "already signed in");
            return;
        }
        if (cmd == "SET_INFO") {
            m_signIn.SetInfo(*session, packet);
            return;
        }
        // Tried in this order until one returns true; a command that two of them know would reach
        // the first alone.
        known = m_offline.HandleIm(*session, packet) || m_p2pDirectory.Handle(*session, packet) ||
                m_im.Handle(*session, packet);
    } else if (vud == "VUD_FS_IM") {
        known = m_offline.HandleUpload(*session, packet);
    } else if (vud == "VUD_GROUP") {
        known = m_group.Handle(*session, packet);
    } else if (vud == "VUD_DEPART") {
        known = m_depart.Handle(*session, packet);
    } else if (vud == "VUD_VODOZAD") {
        known = m_vodozad.Handle(*session, packet);
    } else {
        // Returns at once, so that the packet is not logged a second time as an unknown command
        // below.
        m_ctx.Log().Once("namespace", vud, "packets of the namespace \"" + vud + "\" are not served here");
        return;
    }
    if (!known)
        m_ctx.Log().Once("command", vud + " " + cmd, "unknown command " + vud + " " + cmd);
}

void CCommandHandler::OnDisconnected(SessionId id)
{
    CSession* session = m_sessions.Find(id);
    if (!session)
        return;
    // Both drops come while the session is still registered. The pointer must not be used after
    // SignOut or Remove.
    m_offline.DropSession(id);
    m_p2pDirectory.DropSession(id);
    if (session->uid != 0)
        m_signIn.SignOut(*session);  // removes the session
    else
        m_sessions.Remove(id);
}

SessionId CCommandHandler::SessionOf(std::uint32_t uid)
{
    CSession* s = m_sessions.FindUser(uid);
    return s ? s->id : 0;
}
