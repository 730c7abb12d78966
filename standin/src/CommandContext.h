#pragma once
// What the command handlers share: the store, the sessions, the way out to the
// connections, the settings and the log, and the fan-out of presence changes
// that several namespaces announce.
//
// Threads: the server's I/O thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SessionRegistry.h"
#include "SlowWork.h"
#include "StandinStore.h"
#include "base/CmdPacket.h"
#include "standin/RelayAssigner.h"
#include "standin/ServerScript.h"
#include "standin/StandinLog.h"
#include "standin/StandinSettings.h"

// The connections as the handlers see them.
class ISessionSender {
public:
    virtual ~ISessionSender() = default;
    virtual void SendPacket(SessionId id, const CCmdPacket& packet) = 0;
    // The connection closes once what was queued before is written.
    virtual void CloseSession(SessionId id) = 0;
    // No further packet of the session is handed in until it is resumed:
    // its sign-in is being checked elsewhere.
    virtual void HoldSession(SessionId) {}
    virtual void ResumeSession(SessionId) {}
    // The session logged in: it may now send frames of any length and is
    // free of the login deadline.
    virtual void SessionSignedIn(SessionId) {}
    // The session's media relay endpoints, one per relay in "MCU_ITEM"
    // order; given back when the session ends.
    // client: the session's address, host order.
    virtual std::vector<CRelayItem> OpenRelayEndpoints(SessionId, std::uint32_t /*uid*/, std::uint32_t /*client*/)
    {
        return {};
    }
    virtual void CloseRelayEndpoints(SessionId) {}
};

class CCommandContext {
public:
    using Clock = std::function<std::uint32_t()>;  // seconds since 1970

    // Without slow, slow work runs at once on the caller's thread.
    CCommandContext(CStandinStore& store, CSessionRegistry& sessions, ISessionSender& sender, CStandinLog& log,
                    const CStandinSettings& settings, const CServerScript& script, Clock clock = nullptr,
                    ISlowWork* slow = nullptr);

    CStandinStore& Store() { return m_store; }
    CSessionRegistry& Sessions() { return m_sessions; }
    CStandinLog& Log() { return m_log; }
    const CStandinSettings& Settings() const { return m_settings; }
    const CServerScript& Script() const { return m_script; }
    std::uint32_t Now() const;
    ISlowWork& Slow() { return *m_slow; }
    ISessionSender& Sender() { return m_sender; }

    void Send(const CSession& session, const CCmdPacket& packet);
    // False when the user is off line.
    bool SendToUser(std::uint32_t uid, const CCmdPacket& packet);
    // To every user of the list on line but except (0: nobody left out),
    // with touid set per receiver. The list holds user ids or records with a
    // userid (members, friends).
    template <typename List>
    void SendToUsers(const List& users, CCmdPacket packet, std::uint32_t except);
    // To every session of the list that is not closing, but except's.
    void SendToSessions(const std::vector<CSession*>& sessions, CCmdPacket packet, std::uint32_t except);
    void Close(CSession& session);

    std::optional<CAccount> Account(std::uint32_t uid) { return m_store.FindAccount(uid); }
    std::string DepartName(std::uint32_t departid);
    // The nickname, or the account name when there is none.
    std::string ShowName(const CAccount& account) const;
    // A user record as the receiver may see it (presence of an invisible user is
    // 0).
    void PutUser(CCmdPacket& packet, const CAccount& account);

    // Tells friends, co-members of work groups and rooms, and the
    // organisation that a user's visible presence is now status.
    void AnnouncePresence(std::uint32_t uid, std::uint8_t status, std::uint32_t departid, const std::string& domain);
    // Packets from a signed-in user that this server does not take.
    void Refuse(const CSession& session, const std::string& vud, const std::string& cmd, const char* why);
    // False, with the packet refused, when a text the client set is longer
    // than this server keeps (FieldLimits.h).
    bool Fits(const CSession& session, const char* vud, const char* cmd, const std::string& text, std::size_t maxBytes);

    // A bulletin from fromuid, stamped now, with the sender's account name.
    CBulletin MakeBulletin(std::uint32_t touid, std::uint32_t fromuid, std::uint8_t type, const std::string& msg);
    // Stores the bulletin and tells the receiver, if on line, in the
    // namespace from which the client fetches that kind.
    void PostBulletin(const CBulletin& bulletin);
    // The oldest bulletin of the kind not yet delivered, as the answer of a
    // fetch; nothing when none is left, which ends the client's pull.
    void SendNextBulletin(CSession& session, bool ofGroups, const char* vud, const char* cmd);

private:
    static std::uint32_t UserIdOf(std::uint32_t uid) { return uid; }
    template <typename Record>
    static std::uint32_t UserIdOf(const Record& record)
    {
        return record.userid;
    }

    CStandinStore& m_store;
    CSessionRegistry& m_sessions;
    ISessionSender& m_sender;
    CStandinLog& m_log;
    const CStandinSettings& m_settings;
    const CServerScript& m_script;
    Clock m_clock;
    CInlineWork m_inline;
    ISlowWork* m_slow;
};

template <typename List>
void CCommandContext::SendToUsers(const List& users, CCmdPacket packet, std::uint32_t except)
{
    for (const auto& user : users) {
        const std::uint32_t uid = UserIdOf(user);
        if (uid == except)
            continue;
        packet.SetToUID(uid);
        SendToUser(uid, packet);
    }
}
