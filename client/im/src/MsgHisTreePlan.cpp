/*
 * Builds the two-level node plan for the history tree and looks nodes up in it. Friend groups come
 * first, in the order the friend tree gives them, with their friends as children; the work groups
 * follow under one common node. Kinds tell the levels apart, and the lookups rely on them, because
 * a user and a group may carry the same number as id.
 */
#include "im/MsgHisTreePlan.h"

#include "base/TextConv.h"

std::vector<CMsgHisNode> PlanMsgHisTree(const CFriendTree& friends, const std::vector<tagGROUP_ITEM>& workGroups)
{
    std::vector<CMsgHisNode> tree;
    // A friend group without friends still gets its node, whereas the common work group node is
    // left out when there are no work groups.
    for (const CFriendTree::CGroup& g : friends.Groups()) {
        CMsgHisNode group;
        group.kind = MSGHIS_NODE::FRIEND_GROUP;
        group.id = g.record.groupid;
        group.name = g.record.groupname;
        for (const FRIEND_RECORD& f : g.friends) {
            CMsgHisNode user;
            user.kind = MSGHIS_NODE::USER;
            user.id = f.userid;
            user.name = CFriendTree::DisplayName(f);
            user.user = f;
            user.friendGroup = f.groupid;
            group.children.push_back(std::move(user));
        }
        tree.push_back(std::move(group));
    }
    if (!workGroups.empty()) {
        CMsgHisNode node;
        node.kind = MSGHIS_NODE::WORK_GROUPS;
        node.name = PW2A(kWorkGroupsText);
        for (const tagGROUP_ITEM& g : workGroups) {
            CMsgHisNode group;
            group.kind = MSGHIS_NODE::WORK_GROUP;
            group.id = g.groupid;
            group.name = g.groupname;
            group.group = g;
            // A group the manager heard of twice is one node.
            bool known = false;
            for (CMsgHisNode& n : node.children)
                if (n.id == g.groupid) {
                    // The later entry overwrites the earlier one but keeps its position. It is
                    // copied, since group is moved from only when no match was found.
                    n = group;
                    known = true;
                }
            if (!known)
                node.children.push_back(std::move(group));
        }
        tree.push_back(std::move(node));
    }
    return tree;
}

// The result points into the given tree, so it is valid only while that vector and its children
// stay unchanged. With no match it is null.
const CMsgHisNode* FindMsgHisUser(const std::vector<CMsgHisNode>& tree, std::uint32_t userid)
{
    for (const CMsgHisNode& top : tree)
        if (top.kind == MSGHIS_NODE::FRIEND_GROUP)
            for (const CMsgHisNode& n : top.children)
                if (n.id == userid)
                    return &n;
    return nullptr;
}

const CMsgHisNode* FindMsgHisGroup(const std::vector<CMsgHisNode>& tree, std::uint32_t groupid)
{
    for (const CMsgHisNode& top : tree)
        if (top.kind == MSGHIS_NODE::WORK_GROUPS)
            for (const CMsgHisNode& n : top.children)
                if (n.id == groupid)
                    return &n;
    return nullptr;
}
