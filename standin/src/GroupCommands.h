#pragma once
// The "VUD_GROUP" vocabulary: work groups, their categories and members, group
// messages and voice commands (relayed to the members on line), temporary
// groups, group search, join requests and their bulletins.
//
// Management is checked here: a group's creator and its managers add and
// remove members, change the group and answer join requests; only the creator
// deletes the group, changes roles and replaces a temporary group's members.
// A refused request gets no answer (the vocabulary has no error codes) and is
// logged once.
//
// Threads: the server's I/O thread only.
#include <string>
#include <vector>

#include "CommandContext.h"
#include "CommandTable.h"

class CGroupCommands {
public:
    explicit CGroupCommands(CCommandContext& context);

    bool Handle(CSession& session, const CCmdPacket& packet);
    static std::vector<std::string> Commands();

private:
    static const CCommandTable<CGroupCommands>& Table();
    // False, with the packet refused, when a text is longer than kept.
    bool GroupTextsFit(const CSession& s, const char* cmd, const CWorkGroup& g);

    void FetchGroupList(CSession& s, const CCmdPacket& p);
    void FetchGroupType(CSession& s, const CCmdPacket& p);
    void AddGroup(CSession& s, const CCmdPacket& p);
    void ModifyGroup(CSession& s, const CCmdPacket& p);
    void DeleteGroup(CSession& s, const CCmdPacket& p);
    void AddGroupMember(CSession& s, const CCmdPacket& p);
    void DeleteGroupMember(CSession& s, const CCmdPacket& p);
    void ExitGroup(CSession& s, const CCmdPacket& p);
    void SetMemberType(CSession& s, const CCmdPacket& p);
    void CreateTempGroup(CSession& s, const CCmdPacket& p);
    void ModifyGroupMember(CSession& s, const CCmdPacket& p);
    void GroupRelay(CSession& s, const CCmdPacket& p);
    void SearchGroup(CSession& s, const CCmdPacket& p);
    void ApplyJoinGroup(CSession& s, const CCmdPacket& p);
    void AnswerJoinGroup(CSession& s, const CCmdPacket& p);
    void FetchBulletin(CSession& s, const CCmdPacket& p);

    bool CanManage(std::uint32_t groupid, std::uint32_t uid);
    CCmdPacket GroupItem(const CWorkGroup& group, std::uint32_t touid);
    CCmdPacket MemberItem(std::uint32_t groupid, const CGroupMember& member, std::uint32_t touid);
    // The group record and every member record, to one user.
    void SendGroup(std::uint32_t touid, const CWorkGroup& group);
    // To every member on line but except (0: everybody); touid is set per member.
    void ToMembers(std::uint32_t groupid, const CCmdPacket& packet, std::uint32_t except);

    CCommandContext& m_ctx;
};
