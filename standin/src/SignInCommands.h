#pragma once
// Login, registration, kick-out and the end of a session: the only commands a
// connection may send before it is signed in are "LOGIN" and "REG".
//
// Refusal codes of "LOGIN" ("ret"): 2 the database failed, 3 no such account,
// 4 wrong password, 6 unknown domain. Code 5 ("already logged in") is never
// sent: a second login takes the account over and the first session is
// kicked out ("KICK_OUT").
//
// Password hashes are computed as slow work (off the I/O thread); the
// session is held meanwhile, so that its later packets keep their order.
// Failed logins are counted per account at one address and per address:
// past the free failures of the settings, the next attempt is checked only
// after a delay that doubles with each failure (CAttemptThrottle). A guesser
// thus holds back its own address only, never the account's owner signing
// in from another. Registrations are limited per address
// (CRegistrationLimit).
//
// Threads: the server's I/O thread only.
#include <cstdint>
#include <string>

#include "AttemptThrottle.h"
#include "CommandContext.h"
#include "RegistrationLimit.h"

class CVodozadCommands;

class CSignInCommands {
public:
    CSignInCommands(CCommandContext& context, CVodozadCommands& rooms);

    void Login(CSession& session, const CCmdPacket& packet);
    void Register(CSession& session, const CCmdPacket& packet);
    // "SET_INFO" of a signed-in user: the own profile only, whatever the
    // packet names. Texts are bounded as at registration; a non-empty
    // "password" is hashed as at registration, an absent or empty one keeps
    // the password. Friends read the new record at their next list fetch.
    void SetInfo(CSession& session, const CCmdPacket& packet);
    // The connection of a signed-in user ended: leaves its room, removes the
    // session (the reference is gone afterwards) and tells the others.
    void SignOut(CSession& session);

private:
    struct CAttempt;

    void FinishLogin(const CAttempt& attempt, bool verified);
    void Admit(CSession& session, const CAccount& account);
    void Refuse(CSession& session, std::uint16_t code, const char* why);
    void KickOut(CSession& previous, std::uint32_t uid);
    using Finish = void (CSignInCommands::*)(SessionId, const CAccount&, const CPasswordHash&, bool);
    // Hashes password off the session's thread, then calls finish with the
    // session's id, account and the hash (hashed: whether it was made).
    void HashThen(CSession& session, const std::string& password, const CAccount& account, Finish finish);
    void FinishRegister(SessionId id, const CAccount& account, const CPasswordHash& hash, bool hashed);
    void AnswerRegister(CSession& session, const char* ret);
    void FinishSetInfo(SessionId id, const CAccount& account, const CPasswordHash& hash, bool hashed);
    // The session's sign-in is no longer being checked; null when it closed.
    CSession* Settle(SessionId id);

    CCommandContext& m_ctx;
    CVodozadCommands& m_rooms;
    // Keyed by address and account together.
    CAttemptThrottle m_byAccount;
    CAttemptThrottle m_byAddress;
    CRegistrationLimit m_registrations;
};
