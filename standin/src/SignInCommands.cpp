/*
 * Checks logins, registrations and profile changes, and ends signed-in sessions. A request that
 * needs a password hash is split in two: the first half validates on the I/O thread, marks the
 * session pending and holds it, and the second half runs after the slow work and finds the session
 * again through Settle. Data crosses between the halves in shared or copied objects, never as a
 * session reference, because the connection may close in between. A login that passes ends in
 * Admit, which binds the user, kicks out an earlier session and sends the opening packets in a
 * fixed order.
 */
#include "SignInCommands.h"

#include <memory>

#include "FieldLimits.h"
#include "PacketRecords.h"
#include "PasswordHasher.h"
#include "VodozadCommands.h"

namespace {

// Names and passwords are single-line texts of reasonable length; anything
// else is refused before it reaches the database.
bool IsPlainText(const std::string& s, std::size_t maxLen)
{
    // The length counts bytes, not characters. Bytes from 0x80 up pass the loop below, so text in
    // a multi-byte charset is accepted; control bytes and DEL are not.
    if (s.empty() || s.size() > maxLen)
        return false;
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// The profile of a registration: attribute, field, longest text kept.
struct CProfileField {
    const char* attribute;
    std::string CAccount::*field;
    std::size_t maxBytes;
    bool editable;  // "SET_INFO" changes it
};

// Register reads every row, SetInfo only the editable ones, so education and region stay as they
// were registered. A new profile text needs a row here to be read and bounded by both.
constexpr CProfileField kProfile[] = {
    {"nickname", &CAccount::nickname, fields::kNickname, true},
    {"email", &CAccount::email, fields::kEmail, true},
    {"birthday", &CAccount::birthday, fields::kBirthday, true},
    {"job", &CAccount::job, fields::kJob, true},
    {"education", &CAccount::education, fields::kEducation, false},
    {"title", &CAccount::title, fields::kTitle, true},
    {"telephone", &CAccount::telephone, fields::kTelephone, true},
    {"mobile", &CAccount::mobile, fields::kMobile, true},
    {"province", &CAccount::province, fields::kProvince, true},
    {"region", &CAccount::region, fields::kRegion, false},
    {"streetaddr", &CAccount::streetaddr, fields::kStreetAddress, true},
    {"postalcode", &CAccount::postalcode, fields::kPostalCode, true},
    {"gender", &CAccount::gender, fields::kGender, true},
};

// Packs address and user id into one throttle key: address 2 and uid 5 give 0x0000000200000005.
// The address is widened before the shift, since shifting a 32-bit value by 32 is undefined.
std::uint64_t AccountAt(std::uint32_t address, std::uint32_t uid)
{
    return std::uint64_t{address} << 32 | uid;
}

// Refusal codes of "LOGIN".
constexpr std::uint16_t kDatabaseFailed = 2;
constexpr std::uint16_t kNoAccount = 3;
constexpr std::uint16_t kWrongPassword = 4;
constexpr std::uint16_t kNoDomain = 6;

}  // namespace

// One login being checked. The code is set when the attempt fails before any
// hash is needed; it is still answered after the attempt's delay, so that
// unknown names cost a guesser as much time as wrong passwords.
struct CSignInCommands::CAttempt {
    // The id and address are copies, so the attempt can be finished and counted after its session
    // has gone.
    SessionId session = 0;
    std::uint32_t address = 0;
    // Also decides which counters take part: the account's throttle is begun and ended only when
    // this is not 0.
    std::uint32_t uid = 0;  // 0: no account to check
    std::uint16_t code = 0;
    const char* why = "";
    std::string password;
    CPasswordHash hash;
};

CSignInCommands::CSignInCommands(CCommandContext& context, CVodozadCommands& rooms)
    : m_ctx(context),
      m_rooms(rooms),
      m_byAccount(context.Settings().loginFailuresPerAccount, context.Settings().loginDelayMs,
                  context.Settings().loginDelayMaxMs),
      m_byAddress(context.Settings().loginFailuresPerAddress, context.Settings().loginDelayMs,
                  context.Settings().loginDelayMaxMs),
      m_registrations(context.Settings().registrationsPerAddress)
{
}

// Ends the connection as well as the attempt: the packet is queued first and the close comes after
// it, so the client still learns the code.
void CSignInCommands::Refuse(CSession& session, std::uint16_t code, const char* why)
{
    m_ctx.Log().Info("login refused with code " + std::to_string(code) + " (" + why + ")");
    CCmdPacket answer("VUD_IM", "LOGIN", 0, 0);
    answer.PutAttribUS("ret", code);
    m_ctx.Send(session, answer);
    m_ctx.Close(session);
}

// Takes a session back after slow work. Pending is cleared and the hold lifted even for a session
// that is closing, but the caller then gets null and must not answer it. Each finisher calls this
// once, to match the HoldSession made before the work was queued.
CSession* CSignInCommands::Settle(SessionId id)
{
    CSession* session = m_ctx.Sessions().Find(id);
    if (!session)
        return nullptr;
    session->signInPending = false;
    m_ctx.Sender().ResumeSession(id);
    return session->closing ? nullptr : session;
}

// First half of a login: looks up domain, account and stored hash, then queues the check. Lookup
// failures are only noted in the attempt here, and FinishLogin sends the refusal.
void CSignInCommands::Login(CSession& session, const CCmdPacket& packet)
{
    if (session.uid != 0) {
        m_ctx.Refuse(session, "VUD_IM", "LOGIN", "already signed in on this connection");
        return;
    }
    // One check at a time per connection: a second "LOGIN" meanwhile is dropped without an answer
    // and is not counted as an attempt.
    if (session.signInPending)
        return;
    auto attempt = std::make_shared<CAttempt>();
    attempt->session = session.id;
    attempt->address = session.remoteIp;
    const std::string domain = packet.GetAttrib("domain");
    std::optional<CAccount> account;
    if (!m_ctx.Store().DomainExists(domain)) {
        attempt->code = kNoDomain;
        attempt->why = "unknown domain";
    } else if (!(account = m_ctx.Store().FindAccount(packet.GetAttrib("username"), domain))) {
        attempt->code = kNoAccount;
        attempt->why = "unknown account";
    } else if (!m_ctx.Store().GetPasswordHash(account->userid, attempt->hash)) {
        attempt->code = kDatabaseFailed;
        attempt->why = "the database failed";
    } else {
        // Set only once the hash has been read, so a uid other than 0 means there is something to
        // verify.
        attempt->uid = account->userid;
        attempt->password = packet.GetAttrib("userpass");
    }
    // The longer of the two delays applies, not their sum: 1000 ms for the address and 4000 ms for
    // the account make the check wait 4000 ms. Each Begin has its End in FinishLogin.
    std::uint32_t delay = m_byAddress.Begin(attempt->address);
    if (attempt->uid != 0)
        delay = std::max(delay, m_byAccount.Begin(AccountAt(attempt->address, attempt->uid)));
    // The worker writes the result here and the finisher reads it afterwards on the I/O thread.
    // The work touches just this and the attempt, not the session or the context, which belong to
    // the I/O thread.
    auto verified = std::make_shared<bool>(false);
    session.signInPending = true;
    m_ctx.Sender().HoldSession(session.id);
    m_ctx.Slow().Run(
        delay,
        [attempt, verified] {
            if (attempt->uid != 0)
                *verified = CPasswordHasher::Verify(attempt->password, attempt->hash);
        },
        [this, attempt, verified] { FinishLogin(*attempt, *verified); });
}

// Second half of a login, back on the I/O thread. The refusals are tested in order: a failed
// lookup first, then the password, then an account that can no longer be read.
void CSignInCommands::FinishLogin(const CAttempt& attempt, bool verified)
{
    const bool admitted = attempt.uid != 0 && verified;
    // The throttles are told before the session is looked up, so a client that hangs up during the
    // check still has its attempt counted.
    m_byAddress.End(attempt.address, admitted);
    if (attempt.uid != 0)
        m_byAccount.End(AccountAt(attempt.address, attempt.uid), admitted);
    CSession* session = Settle(attempt.session);
    if (!session)
        return;
    if (attempt.uid == 0)
        return Refuse(*session, attempt.code, attempt.why);
    if (!verified)
        return Refuse(*session, kWrongPassword, "wrong password");
    // The record is read again because the account may have changed or gone while the password was
    // being checked.
    std::optional<CAccount> account = m_ctx.Account(attempt.uid);
    if (!account)
        return Refuse(*session, kNoAccount, "unknown account");
    Admit(*session, *account);
}

// Makes the session the user's. The binding comes first, so the lookups of the steps below find
// this session and not the earlier one. The earlier session is kicked out without an off-line
// notice, since the user stays on line through this one.
void CSignInCommands::Admit(CSession& session, const CAccount& account)
{
    const std::uint32_t uid = account.userid;
    if (CSession* previous = m_ctx.Sessions().Bind(session, uid))
        KickOut(*previous, uid);
    session.status = 1;
    session.domain = account.domain;
    session.departid = account.departid;
    // Tells the server that this connection has signed in, which lifts its frame size limit and
    // changes the state its deadlines are judged by.
    m_ctx.Sender().SessionSignedIn(session.id);
    m_ctx.Store().ResetDelivered(uid);
    m_ctx.Log().Info("user " + std::to_string(uid) + " signed in");

    CCmdPacket info("VUD_IM", "LOCAL_USER_INFO", uid, uid);
    WriteUserInfo(info, account, session.status, m_ctx.DepartName(account.departid));
    CCmdPacket answer("VUD_IM", "LOGIN", uid, uid);
    answer.PutAttribUS("ret", 0);
    // The script can swap these two packets, so that a client can be tried with either order.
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
    // An endpoint of each relay for this session alone: its port is what
    // the client sends to and hands its peers, so it serves this session's
    // channels and nobody else's, and closes with the session.
    for (const CRelayItem& item : m_ctx.Sender().OpenRelayEndpoints(session.id, uid, session.remoteIp)) {
        CCmdPacket mcu("VUD_IM", "MCU_ITEM", uid, uid);
        // ip1 and ip2 repeat the first address when the relay has no further ones, so the three
        // attributes are filled whenever the first address is.
        mcu.PutAttrib("ip0", item.address);
        mcu.PutAttrib("ip1", item.address1.empty() ? item.address : item.address1);
        mcu.PutAttrib("ip2", item.address2.empty() ? item.address : item.address2);
        mcu.PutAttribUS("port", item.port);
        m_ctx.Send(session, mcu);
        m_ctx.Log().Info("user " + std::to_string(uid) + " has the relay endpoint " + item.address + ":" +
                         std::to_string(item.port));
    }
    if (m_ctx.Store().HasBulletin(uid, true))
        m_ctx.Send(session, CCmdPacket("VUD_GROUP", "HAS_BULLETIN", uid, uid));

    m_ctx.AnnouncePresence(uid, VisibleStatus(session.status), session.departid, session.domain);
    // The location: to the user and to the online friends, who show it on
    // the contact's card.
    std::string location;
    if (m_ctx.Store().GetLocation(uid, location)) {
        CCmdPacket where("VUD_IM", "GET_IPINFO", uid, uid);
        where.PutAttrib("ipinfo", location);
        m_ctx.Send(session, where);
        m_ctx.SendToUsers(m_ctx.Store().Friends(uid), where, 0);
    }
    // Comes last, so whatever the room code sends follows the login answer and the user's own
    // record.
    m_rooms.OnMemberSignedIn(uid);
}

// The uid is passed in because Bind has already set previous.uid to 0. The room and the relay
// endpoints are released here, as SignOut returns early for a session without a uid.
void CSignInCommands::KickOut(CSession& previous, std::uint32_t uid)
{
    m_ctx.Log().Info("user " + std::to_string(uid) + " signed in again: the earlier session is kicked out");
    m_rooms.LeaveRoom(previous, uid);
    m_ctx.Sender().CloseRelayEndpoints(previous.id);
    m_ctx.Send(previous, CCmdPacket("VUD_IM", "KICK_OUT", uid, uid));
    m_ctx.Close(previous);
}

// Only "ok" leaves the connection open. The session is still not signed in then: its uid remains
// 0, and the client has to send "LOGIN" on it.
void CSignInCommands::AnswerRegister(CSession& session, const char* ret)
{
    CCmdPacket reply("VUD_IM", "REG", 0, 0);
    reply.PutAttrib("ret", ret);
    m_ctx.Send(session, reply);
    // A refused registration ends the session on the client's side too.
    if (std::string(ret) != "ok")
        m_ctx.Close(session);
}

// Checks run from cheap to costly: the domain, the texts, the name, the address's allowance, and
// only then the hash.
void CSignInCommands::Register(CSession& session, const CCmdPacket& packet)
{
    if (session.uid != 0) {
        m_ctx.Refuse(session, "VUD_IM", "REG", "already signed in on this connection");
        return;
    }
    if (session.signInPending)
        return;
    CAccount a;
    a.username = packet.GetAttrib("username");
    a.domain = packet.GetAttrib("domain");
    const std::string password = packet.GetAttrib("password");
    if (!m_ctx.Store().DomainExists(a.domain))
        return AnswerRegister(session, "domain");
    if (!IsPlainText(a.username, fields::kUserName) || !IsPlainText(password, fields::kPassword))
        return AnswerRegister(session, "invalid");
    for (const CProfileField& f : kProfile) {
        a.*f.field = packet.GetAttrib(f.attribute);
        if ((a.*f.field).size() > f.maxBytes)
            return AnswerRegister(session, "invalid");
    }
    a.showemail = packet.GetAttribUC("showemail");
    if (m_ctx.Store().FindAccount(a.username, a.domain))
        return AnswerRegister(session, "exist");
    // Taken after the other checks, so a mistyped form or a name already in use does not cost the
    // address one of its registrations. FinishRegister does not give it back if the registration
    // fails later.
    if (!m_registrations.Take(session.remoteIp)) {
        m_ctx.Log().Info("registration refused: the address has made its registrations of the hour");
        return AnswerRegister(session, "limit");
    }
    // The account travels by value and nothing is stored yet; the record is added in
    // FinishRegister together with its hash.
    HashThen(session, password, a, &CSignInCommands::FinishRegister);
}

void CSignInCommands::HashThen(CSession& session, const std::string& password, const CAccount& account, Finish finish)
{
    // The hash is slow on purpose: it runs on the slow pool while the
    // session holds its later commands, and the finisher takes up the
    // session again by its id (it may have gone meanwhile).
    auto hash = std::make_shared<CPasswordHash>();
    auto hashed = std::make_shared<bool>(false);
    // Read here on the I/O thread, so that the worker needs no access to the settings.
    const std::uint32_t iterations = m_ctx.Settings().hashIterations;
    session.signInPending = true;
    m_ctx.Sender().HoldSession(session.id);
    m_ctx.Slow().Run(
        0, [password, iterations, hash, hashed] { *hashed = CPasswordHasher::Make(password, iterations, *hash); },
        [this, id = session.id, account, hash, hashed, finish] { (this->*finish)(id, account, *hash, *hashed); });
}

void CSignInCommands::FinishRegister(SessionId id, const CAccount& account, const CPasswordHash& hash, bool hashed)
{
    CSession* session = Settle(id);
    if (!session)
        return;
    if (!hashed)
        return AnswerRegister(*session, "error");
    // Another connection may have taken the name while the hash was made.
    if (m_ctx.Store().FindAccount(account.username, account.domain))
        return AnswerRegister(*session, "exist");
    // A uid of 0 means the insert failed; it could not be a user's id anyway, because a session's
    // uid of 0 means not signed in.
    std::uint32_t uid = m_ctx.Store().AddAccount(account, hash);
    if (uid == 0) {
        m_ctx.Log().Info("registration failed in the database: " + m_ctx.Store().LastError());
        return AnswerRegister(*session, "error");
    }
    m_ctx.Log().Info("user " + std::to_string(uid) + " registered");
    AnswerRegister(*session, "ok");
}

// Starts from the stored record and overwrites the editable fields. An empty text therefore clears
// its field, so the packet has to carry the whole profile and not just the changes. Success sends
// no answer; only failures do.
void CSignInCommands::SetInfo(CSession& session, const CCmdPacket& packet)
{
    // A password change is still being hashed: a further "SET_INFO" is dropped without an answer.
    if (session.signInPending)
        return;
    auto account = m_ctx.Account(session.uid);
    if (!account)
        return m_ctx.Refuse(session, "VUD_IM", "SET_INFO", "no such user");
    CAccount a = *account;
    for (const CProfileField& f : kProfile) {
        if (!f.editable)
            continue;
        const std::string text = packet.GetAttrib(f.attribute);
        if (text.size() > f.maxBytes)
            return m_ctx.Refuse(session, "VUD_IM", "SET_INFO", "profile text too long");
        a.*f.field = text;
    }
    const std::string password = packet.GetAttrib("password");
    // Without a new password there is nothing to hash, and the profile is written at once.
    if (password.empty()) {
        if (!m_ctx.Store().UpdateProfile(a))
            m_ctx.Refuse(session, "VUD_IM", "SET_INFO", "database");
        return;
    }
    if (!IsPlainText(password, fields::kPassword))
        return m_ctx.Refuse(session, "VUD_IM", "SET_INFO", "invalid password");
    // The profile waits for the hash too: FinishSetInfo writes both, or neither if hashing fails.
    HashThen(session, password, a, &CSignInCommands::FinishSetInfo);
}

void CSignInCommands::FinishSetInfo(SessionId id, const CAccount& account, const CPasswordHash& hash, bool hashed)
{
    // May be null here, unlike in the other finishers, where that ends the work. The session is
    // needed only for reporting a failure.
    CSession* session = Settle(id);
    if (!hashed) {
        // Nothing is changed rather than a profile without its password.
        if (session)
            m_ctx.Refuse(*session, "VUD_IM", "SET_INFO", "the password could not be hashed");
        return;
    }
    // The account's owner asked for it; a closed connection does not undo it.
    if (!m_ctx.Store().UpdateProfile(account) || !m_ctx.Store().SetPasswordHash(account.userid, hash)) {
        m_ctx.Log().Info("a profile change failed in the database: " + m_ctx.Store().LastError());
        if (session)
            m_ctx.Refuse(*session, "VUD_IM", "SET_INFO", "database");
    }
}

// Does nothing for a session that never signed in or was kicked out, as both have uid 0.
void CSignInCommands::SignOut(CSession& session)
{
    const std::uint32_t uid = session.uid;
    if (uid == 0)
        return;
    // Copied before Remove destroys the session, since the announcement below still needs them.
    const std::uint32_t departid = session.departid;
    const std::string domain = session.domain;
    const bool wasVisible = VisibleStatus(session.status) != 0;
    m_rooms.LeaveRoom(session, uid);
    m_ctx.Sender().CloseRelayEndpoints(session.id);
    m_ctx.Sessions().Remove(session.id);
    m_ctx.Log().Info("user " + std::to_string(uid) + " signed out");
    // To the others an invisible user was already off line, so there is nothing to announce. The
    // session is removed first, so the user no longer counts as signed in when the others hear of
    // it.
    if (wasVisible)
        m_ctx.AnnouncePresence(uid, 0, departid, domain);
}
