/*
 * Mirrors the server's work groups and their members and has the host redraw the tree when they
 * change. Start registers this object with the server client and asks for the group list; the
 * callbacks then edit the two lists under m_lock and request a refresh, which ends in ShowTree on
 * the user-interface loop. Bulletins and group messages bypass the lists: the first go straight to
 * the host, the second are only logged.
 */
#include "org/GroupMgrCImpl.h"

#include "interfaces/IKVMTC2S.h"
#include "RecordList.h"

CGroupMgrCImpl::CGroupMgrCImpl(IGroupMgrHost& host, IThreadLoop& uiLoop)
    : m_host(host), m_refresh(uiLoop, [this] { ShowTree(); })
{
}

bool CGroupMgrCImpl::Start()
{
    IKVMTC2S* client = m_host.GetServerClient();
    if (!client || m_mgr)
        return m_mgr != nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_groups.clear();
        m_members.clear();
        // Must be true before GetGroupMgr is called, or the first groups to arrive would be turned
        // away by OnGroupItem.
        m_active = true;
    }
    m_mgr = client->GetGroupMgr(*this);
    if (m_mgr)
        m_mgr->FetchGroupList();
    return m_mgr != nullptr;
}

void CGroupMgrCImpl::Stop()
{
    if (m_mgr) {
        m_mgr->Release();
        m_mgr = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Cleared under the same lock as the lists, so a late record either lands before they are
        // emptied or is refused.
        m_active = false;
        m_groups.clear();
        m_members.clear();
    }
    m_refresh.Request();
}

// True means that the request was passed on, not that the server agreed. The local lists stay as
// they are until a callback changes them.
bool CGroupMgrCImpl::ModifyGroupMember(std::uint32_t groupid, const std::list<tagUserInfo>& members)
{
    if (!m_mgr)
        return false;
    std::list<std::uint32_t> ids;
    for (const tagUserInfo& m : members)
        ids.push_back(m.userid);
    m_mgr->ModifyGroupMember(groupid, ids);
    return true;
}

std::vector<tagGROUP_ITEM> CGroupMgrCImpl::GetGroups() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_groups;
}

std::vector<tagGROUP_MEMBER_ITEM> CGroupMgrCImpl::GetMembers(std::uint32_t groupid) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return RecordsWhere(m_members, [&](const tagGROUP_MEMBER_ITEM& m) { return m.groupid == groupid; });
}

void CGroupMgrCImpl::OnGroupItem(tagGROUP_ITEM& item)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_active)
            return;
        UpsertRecord(m_groups, item,
                     [](const tagGROUP_ITEM& a, const tagGROUP_ITEM& b) { return a.groupid == b.groupid; });
    }
    m_refresh.Request();
}

void CGroupMgrCImpl::OnGroupMemberItem(tagGROUP_MEMBER_ITEM& item)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_active)
            return;
        // A user has one record per group, so alice in groups 1 and 2 is stored twice, each time
        // with that group's membertype.
        UpsertRecord(m_members, item, [](const tagGROUP_MEMBER_ITEM& a, const tagGROUP_MEMBER_ITEM& b) {
            return a.groupid == b.groupid && a.userinfo.userid == b.userinfo.userid;
        });
    }
    m_refresh.Request();
}

void CGroupMgrCImpl::OnGroupMessage(std::uint32_t groupid, CCmdPacket&)
{
    m_host.Log(L"a message for work group " + std::to_wstring(groupid) + L" is dropped: no group window yet");
}

void CGroupMgrCImpl::OnGroupMemberStatus(std::uint32_t groupid, std::uint32_t userid, std::uint8_t status)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Only the record that matches both ids changes; the same user's record in another group
        // keeps its own status.
        for (tagGROUP_MEMBER_ITEM& m : m_members)
            if (m.groupid == groupid && m.userinfo.userid == userid)
                m.userinfo.status = status;
    }
    m_refresh.Request();
}

void CGroupMgrCImpl::OnGroupDeleted(std::uint32_t groupid)
{
    RemoveGroup(groupid);
}

void CGroupMgrCImpl::OnGroupMemberRemoved(std::uint32_t groupid, std::uint32_t memberid)
{
    // Losing the local user means losing the group. With users 5 and 6 in group 1 and user 5
    // signed in here, removing 6 erases one member record, while removing 5 erases the group and
    // all its members.
    if (memberid == m_host.GetLocalUserID()) {
        RemoveGroup(groupid);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::erase_if(m_members, [&](const tagGROUP_MEMBER_ITEM& m) {
            return m.groupid == groupid && m.userinfo.userid == memberid;
        });
    }
    m_refresh.Request();
}

void CGroupMgrCImpl::OnGroupMemberType(std::uint32_t groupid, std::uint32_t memberid, const std::string& membertype)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (tagGROUP_MEMBER_ITEM& m : m_members)
            if (m.groupid == groupid && m.userinfo.userid == memberid)
                m.membertype = membertype;
    }
    m_refresh.Request();
}

void CGroupMgrCImpl::OnGroupBulletinItem(tagBULLETIN_ITEM& item)
{
    m_host.ShowGroupBulletin(item);
}

void CGroupMgrCImpl::RemoveGroup(std::uint32_t groupid)
{
    {
        // One lock covers both erasures, so ShowTree cannot copy the lists between them and show
        // members of a group just removed.
        std::lock_guard<std::mutex> lock(m_lock);
        std::erase_if(m_groups, [&](const tagGROUP_ITEM& g) { return g.groupid == groupid; });
        std::erase_if(m_members, [&](const tagGROUP_MEMBER_ITEM& m) { return m.groupid == groupid; });
    }
    m_refresh.Request();
}

void CGroupMgrCImpl::ShowTree()
{
    std::vector<tagGROUP_ITEM> groups;
    std::vector<tagGROUP_MEMBER_ITEM> members;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        groups = m_groups;
        members = m_members;
    }
    m_host.ShowGroupTree(groups, members);
}
