#pragma once
// What the history window's contact tree holds, decided without a window:
// one node per friend group of the friends tree with its contacts, in the
// tree's order, then, when there are work groups, the work-groups node
// "工作组" with one node per work group. Every node carries its kind: a
// friend group that happens to be named "工作组" stays a friend group.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "im/FriendTree.h"
#include "interfaces/GroupRecords.h"

enum class MSGHIS_NODE { FRIEND_GROUP, USER, WORK_GROUPS, WORK_GROUP };

struct CMsgHisNode {
    MSGHIS_NODE kind = MSGHIS_NODE::FRIEND_GROUP;
    std::uint32_t id = 0;           // friend-group, user or work-group id; 0 for the work-groups node
    std::string name;               // narrow ANSI: the display name or the group's name
    tagUserInfo user;               // a user node's contact
    std::uint32_t friendGroup = 0;  // a user node's friend group
    tagGROUP_ITEM group;            // a work-group node's group
    std::vector<CMsgHisNode> children;
};

// The text of the work-groups node.
inline constexpr const wchar_t* kWorkGroupsText = L"工作组";

std::vector<CMsgHisNode> PlanMsgHisTree(const CFriendTree& friends, const std::vector<tagGROUP_ITEM>& workGroups);

// The user node of that user; null when the tree has none.
const CMsgHisNode* FindMsgHisUser(const std::vector<CMsgHisNode>& tree, std::uint32_t userid);
const CMsgHisNode* FindMsgHisGroup(const std::vector<CMsgHisNode>& tree, std::uint32_t groupid);
