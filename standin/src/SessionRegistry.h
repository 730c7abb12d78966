#pragma once
// Who is connected to the command server, and as whom. A session exists from
// the accepted connection to its close; it is bound to a user id by a
// successful login. At most one session is bound to a user id: a second login
// takes the binding over (the first session is kicked out).
//
// Threads: not locked; the server's I/O thread is the only user.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

using SessionId = std::uint64_t;

struct CSession {
    SessionId id = 0;
    std::uint32_t remoteIp = 0;  // host byte order
    std::uint16_t remotePort = 0;
    std::uint32_t uid = 0;  // 0 until signed in
    std::string domain;
    std::uint32_t departid = 0;
    std::uint8_t status = 0;  // presence code: 1 on line, 2 busy, 3 away, 4 invisible
    std::uint32_t roomId = 0;  // the vodozad room the user is inside, 0 for none
    // Rooms the user was invited into, with the inviter: accepting enters
    // the room without its password.
    std::map<std::uint32_t, std::uint32_t> invitations;
    std::set<std::uint32_t> tempFriends;
    bool closing = false;  // kicked out or refused: the connection goes once its answers are written
    bool signInPending = false;  // a login or registration is being checked off the I/O thread
};

// What others see of a presence: an invisible user is off line to them.
std::uint8_t VisibleStatus(std::uint8_t status);

class CSessionRegistry {
public:
    CSession& Add(SessionId id, std::uint32_t remoteIp, std::uint16_t remotePort);
    void Remove(SessionId id);
    CSession* Find(SessionId id);
    // The signed-in session of a user, null when the user is off line.
    CSession* FindUser(std::uint32_t uid);
    // Binds the session to uid; returns the session that held uid before
    // (still registered, now unbound), or null.
    CSession* Bind(CSession& session, std::uint32_t uid);
    std::uint8_t VisibleStatusOf(std::uint32_t uid);
    // Signed-in sessions inside a room.
    std::vector<CSession*> InRoom(std::uint32_t roomId);
    std::vector<CSession*> SignedIn();
    std::size_t SignedInCount() const { return m_byUser.size(); }
    std::size_t Count() const { return m_sessions.size(); }

private:
    std::map<SessionId, CSession> m_sessions;
    std::map<std::uint32_t, SessionId> m_byUser;
};
