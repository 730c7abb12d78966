#pragma once
// The stand-in's state in one SQLite database: domains, accounts with their
// password hashes and pictures, departments, friends and friend groups, work
// groups with categories and members, vodozad rooms with members, offline
// messages, bulletins (friend and join requests and their answers) and memos.
// The tables are created when the database is new.
//
// Threads: not locked; the server's I/O thread is the only user.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "PasswordHasher.h"

struct sqlite3;
struct sqlite3_stmt;

struct CAccount {
    std::uint32_t userid = 0;
    std::string username, domain, nickname, email, theme, birthday, job, education, title, telephone, mobile, province,
        region, streetaddr, postalcode, gender;
    std::uint8_t showemail = 0;
    std::uint32_t departid = 0;
};

struct CDepart {
    std::uint32_t departid = 0;
    std::string name;
    std::uint32_t parentid = 0;
    std::uint8_t valid = 1;
};

struct CFriend {
    std::uint32_t userid = 0;
    std::uint32_t groupid = 0;  // 0: the default friend group
};

struct CFriendGroup {
    std::uint32_t groupid = 0;
    std::string name;
};

struct CGroupType {
    std::uint32_t typeId = 0;
    std::string name;
    std::uint32_t parentid = 0;
};

struct CWorkGroup {
    std::uint32_t groupid = 0;
    std::string name;
    std::uint32_t creator = 0;
    std::uint32_t time = 0;
    std::uint32_t type = 0;
    std::string bulletin, theme;
    std::uint8_t mode = 0;  // 1: temporary group
};

struct CGroupMember {
    std::uint32_t userid = 0;
    std::string membertype;  // "creator", "manager" or "normal"
};

struct CRoom {
    std::uint32_t vodozadid = 0;
    std::string name, title;
    std::uint8_t mode = 0;
    std::uint32_t creator = 0;
    std::uint32_t lecture = 0;  // the room's host besides its creator, 0 for none
    std::uint8_t type = 0;      // 2: public, anybody may enter
    std::uint8_t status = 1;
    std::uint32_t number = 0, starttime = 0, endtime = 0;
    std::string pass, hostpass;
    bool temporary = false;
};

struct CRoomMember {
    std::uint32_t userid = 0;
    std::uint8_t membertype = 0;
};

struct CLeaveWord {
    std::int64_t id = 0;
    std::uint32_t fromuid = 0;
    std::uint32_t time = 0;
    std::string packetText;  // the message's attributes in packet text form
};

struct CBulletin {
    std::int64_t id = 0;
    std::uint32_t touid = 0, fromuid = 0;
    std::string fromusername;
    std::uint32_t time = 0;
    std::string msg;
    std::uint8_t type = 0;           // 1 friend request, 2 accepted, 3 rejected, 4 join request
    std::uint32_t groupid = 0;       // the work group of a join request or its answer
    std::uint32_t requestGroup = 0;  // friend request: the requester's friend group for the new friend
    bool delivered = false;          // a delivered request stays until it is answered
};

// One receiver's notice of a file in the office cabinet; the file itself is
// kept once (fileid) for all its receivers.
struct COfflineNotice {
    std::int64_t id = 0;
    std::uint32_t touid = 0, fromuid = 0;
    std::int64_t fileid = 0;
    std::uint32_t time = 0;
    std::string filename;  // the uploader's name for it, shown only
    std::uint32_t filesize = 0;
    std::string depart, msg;
    std::uint8_t flag = 0;
    bool delivered = false;
};

class CStandinStore {
public:
    CStandinStore() = default;
    ~CStandinStore();
    CStandinStore(const CStandinStore&) = delete;
    CStandinStore& operator=(const CStandinStore&) = delete;

    bool Open(const std::string& path, std::string& error);
    void Close();
    const std::string& LastError() const { return m_error; }
    // True when the database holds no account yet (the seed is loaded then).
    bool IsEmpty();
    bool Begin();
    bool Commit();
    bool Rollback();

    // Domains and accounts; user names compare without regard to case.
    bool AddDomain(const std::string& name);
    bool DomainExists(const std::string& name);
    std::string FirstDomain();
    std::optional<CAccount> FindAccount(const std::string& username, const std::string& domain);
    std::optional<CAccount> FindAccount(std::uint32_t userid);
    // userid 0 takes the next free id (from 1001). Returns the id, 0 on failure.
    std::uint32_t AddAccount(const CAccount& account, const CPasswordHash& hash);
    bool GetPasswordHash(std::uint32_t userid, CPasswordHash& out);
    bool SetTheme(std::uint32_t userid, const std::string& theme);
    // The profile texts a user may change ("SET_INFO"), by the record's id.
    bool UpdateProfile(const CAccount& account);
    bool SetPasswordHash(std::uint32_t userid, const CPasswordHash& hash);
    std::vector<CAccount> SearchAccounts(const std::string& keyword, std::uint32_t startRow, std::uint32_t rowCount);
    std::uint32_t CountAccounts();
    bool SetPicture(std::uint32_t userid, const std::string& block);
    bool GetPicture(std::uint32_t userid, std::string& block);

    // Departments.
    bool AddDepart(const CDepart& depart);
    std::optional<CDepart> FindDepart(std::uint32_t departid);
    std::vector<CDepart> ChildDeparts(std::uint32_t parentid);
    std::vector<CAccount> DepartMembers(std::uint32_t departid);

    // Friends, symmetric by convention of the callers; groups are per owner.
    std::vector<CFriendGroup> FriendGroups(std::uint32_t owner);
    bool OwnsFriendGroup(std::uint32_t owner, std::uint32_t groupid);
    std::uint32_t AddFriendGroup(std::uint32_t owner, const std::string& name);
    bool RenameFriendGroup(std::uint32_t owner, std::uint32_t groupid, const std::string& name);
    // Friends of the group move to the default group.
    bool DeleteFriendGroup(std::uint32_t owner, std::uint32_t groupid);
    std::vector<CFriend> Friends(std::uint32_t owner);
    bool IsFriend(std::uint32_t owner, std::uint32_t userid);
    bool AddFriend(std::uint32_t owner, std::uint32_t userid, std::uint32_t groupid);
    bool RemoveFriend(std::uint32_t owner, std::uint32_t userid);
    bool MoveFriend(std::uint32_t owner, std::uint32_t userid, std::uint32_t groupid);

    // Work groups.
    bool AddGroupType(const CGroupType& type);
    std::vector<CGroupType> GroupTypes();
    // groupid 0 takes the next free id. Returns the id, 0 on failure.
    std::uint32_t AddGroup(const CWorkGroup& group);
    bool UpdateGroup(const CWorkGroup& group);
    bool DeleteGroup(std::uint32_t groupid);
    std::optional<CWorkGroup> FindGroup(std::uint32_t groupid);
    std::vector<CWorkGroup> GroupsOf(std::uint32_t userid);
    std::vector<CWorkGroup> SearchGroups(const std::string& name, std::uint32_t startRow, std::uint32_t rowCount);
    std::vector<CGroupMember> GroupMembers(std::uint32_t groupid);
    // "" when the user is no member.
    std::string MemberType(std::uint32_t groupid, std::uint32_t userid);
    bool SetGroupMember(std::uint32_t groupid, std::uint32_t userid, const std::string& membertype);
    bool RemoveGroupMember(std::uint32_t groupid, std::uint32_t userid);

    // Vodozad rooms.
    std::uint32_t AddRoom(const CRoom& room);
    bool UpdateRoom(const CRoom& room);
    bool DeleteRoom(std::uint32_t vodozadid);
    std::optional<CRoom> FindRoom(std::uint32_t vodozadid);
    // Public rooms and the rooms the user created or belongs to.
    std::vector<CRoom> RoomsVisibleTo(std::uint32_t userid);
    std::vector<CRoomMember> RoomMembers(std::uint32_t vodozadid);
    std::vector<std::uint32_t> RoomsOfMember(std::uint32_t userid);
    bool IsRoomMember(std::uint32_t vodozadid, std::uint32_t userid);
    bool AddRoomMember(std::uint32_t vodozadid, std::uint32_t userid, std::uint8_t membertype);
    bool RemoveRoomMember(std::uint32_t vodozadid, std::uint32_t userid);

    // Offline messages, oldest first.
    bool AddLeaveWord(std::uint32_t touid, std::uint32_t fromuid, std::uint32_t time, const std::string& packetText);
    // The bytes of text the user's waiting messages hold.
    std::uint64_t LeaveWordBytes(std::uint32_t touid);
    // Takes (and deletes) the oldest message for the user.
    bool TakeLeaveWord(std::uint32_t touid, CLeaveWord& out);
    // The messages kept for the receiver.
    std::uint32_t CountLeaveWords(std::uint32_t touid);

    // Offline files: the bytes under an id of the store's own choosing (0 on
    // failure), and one notice per receiver, each delivered once, oldest
    // first.
    std::int64_t AddOfflineFile(std::uint32_t uploader, const std::string& filename, const std::string& data);
    bool GetOfflineFile(std::int64_t fileid, std::string& data);
    bool AddOfflineNotice(const COfflineNotice& notice);
    bool NextOfflineNotice(std::uint32_t touid, COfflineNotice& out);
    std::vector<COfflineNotice> OfflineNotices(std::uint32_t touid);

    // Bulletins. Group bulletins (join requests and their answers) and friend
    // bulletins are fetched through different namespaces.
    std::int64_t AddBulletin(const CBulletin& bulletin);
    // The oldest bulletin of the kind not yet delivered. Answers are deleted
    // on delivery; requests are marked delivered and kept until answered, so
    // that the client's pull (one request per answer) comes to an end.
    bool NextBulletin(std::uint32_t touid, bool ofGroups, CBulletin& out);
    bool HasBulletin(std::uint32_t touid, bool ofGroups);
    // At sign-in, requests still unanswered are offered again.
    bool ResetDelivered(std::uint32_t touid);
    // The pending request from fromuid to touid of that type (and group).
    bool TakeRequest(std::uint32_t touid, std::uint32_t fromuid, std::uint8_t type, std::uint32_t groupid,
                     CBulletin& out);

    bool SetMemo(std::uint32_t owner, std::uint32_t userid, const std::string& packetText);
    bool GetMemo(std::uint32_t owner, std::uint32_t userid, std::string& packetText);
    // The location text of a user ("GET_IPINFO"), from the seed.
    bool SetLocation(std::uint32_t userid, const std::string& text);
    bool GetLocation(std::uint32_t userid, std::string& text);
    // The name owner gives the contact userid, seen by owner alone; an empty
    // name removes it. False from Get when there is none.
    bool SetContactName(std::uint32_t owner, std::uint32_t userid, const std::string& name);
    bool GetContactName(std::uint32_t owner, std::uint32_t userid, std::string& name);
    // Every name owner gave a contact, by the contact's id: one query for a
    // whole friend list.
    std::map<std::uint32_t, std::string> ContactNames(std::uint32_t owner);

private:
    class CStatement;
    bool Exec(const char* sql);
    sqlite3_stmt* Prepare(const char* sql);
    bool Fail(const char* what);
    std::uint32_t NextId(const char* sql, std::uint32_t first);

    sqlite3* m_db = nullptr;
    std::map<const char*, sqlite3_stmt*> m_statements;
    std::string m_error;
};
