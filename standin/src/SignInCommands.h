#pragma once
// Login, registration, kick-out and the end of a session: the only commands a
// connection may send before it is signed in are "LOGIN" and "REG".
//
// Refusal codes of "LOGIN" ("ret"): 2 the database failed, 3 no such account,
// 4 wrong password, 6 unknown domain. Code 5 ("already logged in") is never
// sent: a second login takes the account over and the first session is
// kicked out ("KICK_OUT").
//
// Threads: the server's I/O thread only.
#include <cstdint>

#include "CommandContext.h"

class CVodozadCommands;

class CSignInCommands {
public:
    CSignInCommands(CCommandContext& context, CVodozadCommands& rooms);

    void Login(CSession& session, const CCmdPacket& packet);
    void Register(CSession& session, const CCmdPacket& packet);
    // The connection of a signed-in user ended: leaves its room, removes the
    // session (the reference is gone afterwards) and tells the others.
    void SignOut(CSession& session);

private:
    void Refuse(CSession& session, std::uint16_t code, const char* why);
    void KickOut(CSession& previous, std::uint32_t uid);

    CCommandContext& m_ctx;
    CVodozadCommands& m_rooms;
};
