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
// Inside a running room a line of the chat to one member alone passes only
// in free discussion ("SET_CHAT_MODE" 1) or from a manager, every chat line
// gets the server's "time", and co-browsing commands pass only from
// managers and members given co-browsing control ("CTL_IE").
//
// Threads: the server's I/O thread only.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CommandContext.h"
#include "CommandTable.h"

class CVodozadCommands {
public:
    explicit CVodozadCommands(CCommandContext& context);

    bool Handle(CSession& session, const CCmdPacket& packet);
    static std::vector<std::string> Commands();

    // The session's user leaves the room it is inside (the connection ended
    // or was taken over); uid is the user it was signed in as.
    void LeaveRoom(CSession& session, std::uint32_t uid);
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
    // Co-browsing commands pass from the creator, the host, a chair or a
    // member given co-browsing control; only those may give or take that
    // control. Other user data passes.
    bool MayPassUserData(const CRoom* room, std::uint32_t uid, const CCmdPacket& p);

    bool IsHost(const CRoom& room, std::uint32_t uid) const;
    // Creator, host or a chair named inside the running room.
    bool MayAdmit(const CRoom& room, std::uint32_t uid) const;
    void Answer(CSession& s, const char* cmd, std::uint16_t errcode, std::uint32_t roomId);
    void RefuseJoin(CSession& s, std::uint16_t errcode, std::uint32_t roomId);
    // The room record as touid may see it: with the passwords for the
    // room's creator and host only.
    CCmdPacket RoomItem(const CRoom& room, const char* cmd, std::uint32_t touid);
    CCmdPacket MemberItem(std::uint32_t roomId, const CRoomMember& member, const char* cmd, std::uint32_t touid);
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
    std::map<std::uint32_t, std::set<std::uint32_t>> m_chairs;        // room -> chairs
    std::set<std::uint32_t> m_locked;
    std::map<std::uint32_t, std::uint8_t> m_chatMode;                  // room -> 1 free discussion
    std::map<std::uint32_t, std::set<std::uint32_t>> m_browseControl;  // room -> co-browsing control
};
