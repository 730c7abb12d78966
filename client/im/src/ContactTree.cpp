/*
 * Builds the contact tree from the flat lists of groups and friends: one node per group, each with
 * copies of its friends, those with a non-zero status first.
 */
#include "im/ContactTree.h"

#include <algorithm>

#include "base/TextConv.h"

std::list<tagContactTreeGroup> BuildContactTree(const std::vector<tagContactGroupItem>& groups,
                                                const std::vector<tagUSER_ITEM>& friends)
{
    std::vector<tagContactGroupItem> all;
    // Group 0 comes first under a fixed name; the loop below skips a group 0 of the input, which
    // would otherwise list the same friends twice.
    all.push_back({0, PW2A(L"我的好友")});
    for (const auto& g : groups)
        if (g.groupid != 0)
            all.push_back(g);
    std::list<tagContactTreeGroup> tree;
    for (const auto& g : all) {
        std::vector<const tagUSER_ITEM*> members;
        for (const auto& f : friends)
            if (f.groupid == g.groupid)
                members.push_back(&f);
        // Stable, so friends keep their given order within each half: statuses 0, 1, 0, 2 become
        // 1, 2, 0, 0.
        std::stable_sort(members.begin(), members.end(), [](const tagUSER_ITEM* a, const tagUSER_ITEM* b) {
            return (a->status != 0) > (b->status != 0);
        });
        tagContactTreeGroup& node = tree.emplace_back();
        node.groupid = g.groupid;
        node.groupname = g.groupname;
        for (const tagUSER_ITEM* m : members) {
            tagContactTreeUser& user = node.contacts.emplace_back();
            user.user = *m;
            user.groupid = m->groupid;
            user.invitatorid = m->invitatorid;
            user.acceptflag = m->acceptflag;
            user.lasttime = m->lasttime;
        }
    }
    return tree;
}
