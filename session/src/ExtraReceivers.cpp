/*
 * Builds the two lists behind the choice of extra receivers. Fill copies the host's tree into
 * m_groups, the check methods set flags on those copies, and GetCheckedUsers collects the flagged
 * records in a list of the kind SetReceivers takes over. Groups are matched by id through
 * FindGroup, a linear search.
 */
#include "ExtraReceivers.h"

std::string ReceiverName(const tagUserInfo& user)
{
    return user.nickname.empty() ? user.username : user.nickname;
}

void CMultiUserChoice::Fill(const IContactTree* tree, std::uint32_t peerId)
{
    m_groups.clear();
    if (!tree)
        return;
    for (const tagContactTreeGroup& group : tree->GetGroups()) {
        AddGroup(group.groupid, group.groupname);
        // AddUser places the contact by the groupid in its own record, not by the group being
        // walked.
        for (const tagContactTreeUser& contact : group.contacts)
            if (contact.user.userid != peerId)
                AddUser(contact);
    }
}

// The pointer is good only until m_groups next grows, as push_back may move the groups.
CMultiUserChoice::tagGroup* CMultiUserChoice::FindGroup(std::uint32_t groupid)
{
    for (tagGroup& g : m_groups)
        if (g.groupid == groupid)
            return &g;
    return nullptr;
}

void CMultiUserChoice::AddGroup(std::uint32_t groupid, const std::string& name)
{
    if (tagGroup* g = FindGroup(groupid)) {
        g->name = name;
        return;
    }
    tagGroup g;
    g.groupid = groupid;
    g.name = name;
    m_groups.push_back(std::move(g));
}

void CMultiUserChoice::AddUser(const tagContactTreeUser& record)
{
    if (tagGroup* g = FindGroup(record.groupid))
        g->contacts.push_back({record, false});
}

void CMultiUserChoice::CheckUser(std::uint32_t userid, bool on)
{
    // A user listed in several groups is set in each, so GetCheckedUsers can return the same user
    // more than once.
    for (tagGroup& g : m_groups)
        for (tagContact& c : g.contacts)
            if (c.record.user.userid == userid)
                c.checked = on;
}

void CMultiUserChoice::CheckGroup(std::uint32_t groupid, bool on)
{
    if (tagGroup* g = FindGroup(groupid))
        for (tagContact& c : g->contacts)
            c.checked = on;
}

std::list<tagUserInfo> CMultiUserChoice::GetCheckedUsers() const
{
    std::list<tagUserInfo> out;
    for (const tagGroup& g : m_groups)
        for (const tagContact& c : g.contacts)
            if (c.checked)
                out.push_back(c.record.user);
    return out;
}

void CReceiverList::SetReceivers(std::list<tagUserInfo>& users)
{
    m_receivers.clear();
    while (!users.empty()) {
        m_receivers.push_back(users.front());
        users.pop_front();
    }
}

std::vector<std::uint32_t> CReceiverList::GetReceiverIds() const
{
    std::vector<std::uint32_t> ids;
    for (const tagUserInfo& u : m_receivers)
        ids.push_back(u.userid);
    return ids;
}
