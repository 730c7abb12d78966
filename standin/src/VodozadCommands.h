#pragma once
// The "VUD_VODOZAD" vocabulary outside a running vodozad (room lists, rooms
// and members, join with the room's password checked here, join
// applications, invitations and temporary rooms) and the relay of the
// commands of a running vodozad to the others inside the same room.
//
// Access: only a room's creator or its host (userlectureid) modifies it,
// deletes it and adds or removes members; entering a room that is not public
// needs membership, an accepted application or an invitation, and a room with
// a password needs it in "pass" unless the user is its creator or host or was
// let in by one of them. Room records carry the entry and chair passwords to
// the room's creator and host only; to everybody else they are blank.
// Inside a running room every command is checked against its sender's role
// (a manager is the room's creator, its host or a chair inside) and
// delivered by its receiver: touid = the sender goes to everybody inside,
// the sender too; touid 0 to everybody else; touid = a member to it alone.
// A line of the chat to one member alone passes only in free discussion
// ("SET_CHAT_MODE" 1) or from a manager, and every chat line gets the
// server's "time". What the running room keeps (CRunningRoom) a newcomer is
// told on entering. The chair password is compared here and never relayed
// or logged.
//
// Threads: the server's I/O thread only.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CommandContext.h"
#include "CommandTable.h"
#include "RunningRoom.h"

class CVodozadCommands {
public:
    explicit CVodozadCommands(CCommandContext& context);

    bool Handle(CSession& session, const CCmdPacket& packet);
    static std::vector<std::string> Commands();

    // The session's user leaves the room it is inside (the connection ended
    // or was taken over); uid is the user it was signed in as.
    void LeaveRoom(CSession& session, std::uint32_t uid);
    // The running room as kept (who is inside filled in); nothing when
    // nobody is inside.
    std::optional<CVodozadRoomState> RoomState(std::uint32_t roomId);
    // A member of rooms signed in: the hosts inside those rooms may invite
    // the user, so they hear the login.
    void OnMemberSignedIn(std::uint32_t uid);

private:
    static const CCommandTable<CVodozadCommands>& Table();
    // False when a text of the room is longer than kept.
    static bool RoomTextsFit(const CRoom& room);

    void GetList(CSession& s, const CCmdPacket& p);
    void AddRoom(CSession& s, const CCmdPacket& p);
    void ModifyRoom(CSession& s, const CCmdPacket& p);
    void DeleteRoom(CSession& s, const CCmdPacket& p);
    void AddMember(CSession& s, const CCmdPacket& p);
    void DeleteMember(CSession& s, const CCmdPacket& p);
    void Join(CSession& s, const CCmdPacket& p);
    void Leave(CSession& s, const CCmdPacket& p);
    void ApplyJoin(CSession& s, const CCmdPacket& p);
    void AnswerJoin(CSession& s, const CCmdPacket& p);
    void Invite(CSession& s, const CCmdPacket& p);
    void AnswerInvitation(CSession& s, const CCmdPacket& p);
    void CreateTemp(CSession& s, const CCmdPacket& p);
    // Any other command of a running vodozad.
    void InRoom(CSession& s, const CCmdPacket& p);
    // The sub-commands of "USER_DATA" by the rights each needs; false when
    // the sender may not send it.
    bool MayPassUserData(const CRoom& room, const CRunningRoom& run, std::uint32_t uid, const CCmdPacket& p);
    // The room's three switches, answered to everybody or refused to the
    // sender alone.
    void Toggle(CSession& s, const CRoom& room, CRunningRoom& run, const CCmdPacket& p);
    void HostMan(CSession& s, const CRoom& room, CRunningRoom& run, const CCmdPacket& p);
    void LaunchPoll(CSession& s, CRunningRoom& run, const CCmdPacket& p);
    void Poll(CSession& s, CRunningRoom& run, const CCmdPacket& p);
    // By touid as the class comment says.
    void Deliver(CSession& s, const CCmdPacket& out);
    // The running room, made on first use.
    CRunningRoom& Running(std::uint32_t roomId) { return m_running[roomId]; }

    bool IsHost(const CRoom& room, std::uint32_t uid) const;
    // Creator, host or a chair named inside the running room.
    bool MayAdmit(const CRoom& room, std::uint32_t uid) const;
    void Answer(CSession& s, const char* cmd, std::uint16_t errcode, std::uint32_t roomId);
    void RefuseJoin(CSession& s, std::uint16_t errcode, std::uint32_t roomId);
    // The room record as touid may see it: with the passwords for the
    // room's creator and host only.
    CCmdPacket RoomItem(const CRoom& room, const char* cmd, std::uint32_t touid);
    CCmdPacket MemberItem(std::uint32_t roomId, const CRoomMember& member, const char* cmd, std::uint32_t touid);
    // The newcomer learns the room as it runs, in the order its client
    // builds the room from.
    void SendEntry(CSession& s, const CRoom& room);
    // The room and every member, to one user.
    void SendRoom(std::uint32_t touid, const CRoom& room);
    // Everybody who lists the room: all signed-in users for a public room,
    // the members otherwise.
    std::vector<std::uint32_t> Audience(const CRoom& room);
    // To the audience but except; touid is set per receiver.
    void ToAudience(const CRoom& room, const CCmdPacket& packet, std::uint32_t except);
    void ToInside(std::uint32_t roomId, const CCmdPacket& packet, std::uint32_t except);
    // Tells the audience where uid now is (off line, on line, inside).
    void AnnounceMemberStatus(const CRoom& room, std::uint32_t uid, std::uint8_t status);
    // The room and what the running room kept in memory go.
    void ForgetRoom(std::uint32_t roomId);
    // Enters the room (every check already made).
    void Enter(CSession& s, const CRoom& room);
    void Exit(CSession& s, std::uint32_t uid, std::uint8_t statusAfter);

    CCommandContext& m_ctx;
    // State of running rooms, kept in memory: it ends with the server.
    std::map<std::uint32_t, std::set<std::uint32_t>> m_applications;  // room -> applicants
    std::map<std::uint32_t, std::set<std::uint32_t>> m_admitted;      // room -> let in once
    std::map<std::uint32_t, CRunningRoom> m_running;
};
