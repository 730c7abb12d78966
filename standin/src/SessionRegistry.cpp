/*
 * Keeps two maps in step: connections by session id, and user ids by the session bound to them.
 * User lookups go through the second map into the first, so a session without a binding is missing
 * from the user, room and signed-in lists. Returned pointers last until Remove, as map nodes do
 * not move.
 */
#include "SessionRegistry.h"

std::uint8_t VisibleStatus(std::uint8_t status)
{
    return status == 4 ? 0 : status;
}

CSession& CSessionRegistry::Add(SessionId id, std::uint32_t remoteIp, std::uint16_t remotePort)
{
    CSession& s = m_sessions[id];
    s = CSession{};
    s.id = id;
    s.remoteIp = remoteIp;
    s.remotePort = remotePort;
    return s;
}

void CSessionRegistry::Remove(SessionId id)
{
    auto it = m_sessions.find(id);
    if (it == m_sessions.end())
        return;
    // The user entry goes only while it points at this session, so a close cannot unbind a newer
    // login.
    auto bound = m_byUser.find(it->second.uid);
    if (bound != m_byUser.end() && bound->second == id)
        m_byUser.erase(bound);
    m_sessions.erase(it);
}

CSession* CSessionRegistry::Find(SessionId id)
{
    auto it = m_sessions.find(id);
    return it == m_sessions.end() ? nullptr : &it->second;
}

CSession* CSessionRegistry::FindUser(std::uint32_t uid)
{
    auto it = m_byUser.find(uid);
    return it == m_byUser.end() ? nullptr : Find(it->second);
}

CSession* CSessionRegistry::Bind(CSession& session, std::uint32_t uid)
{
    CSession* previous = FindUser(uid);
    if (previous == &session)
        previous = nullptr;
    // The loser's uid becomes 0, so its later close is not taken for the user's.
    if (previous)
        previous->uid = 0;
    session.uid = uid;
    m_byUser[uid] = session.id;
    return previous;
}

std::uint8_t CSessionRegistry::VisibleStatusOf(std::uint32_t uid)
{
    CSession* s = FindUser(uid);
    return s ? VisibleStatus(s->status) : 0;
}

std::vector<CSession*> CSessionRegistry::InRoom(std::uint32_t roomId)
{
    std::vector<CSession*> out;
    // Room 0 means none and would match everyone outside a room.
    if (roomId == 0)
        return out;
    for (auto& [uid, id] : m_byUser) {
        CSession* s = Find(id);
        if (s && s->roomId == roomId)
            out.push_back(s);
    }
    return out;
}

std::vector<CSession*> CSessionRegistry::SignedIn()
{
    std::vector<CSession*> out;
    out.reserve(m_byUser.size());
    for (auto& [uid, id] : m_byUser)
        if (CSession* s = Find(id))
            out.push_back(s);
    return out;
}
