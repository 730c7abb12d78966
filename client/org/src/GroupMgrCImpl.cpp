#include "org/GroupMgrCImpl.h"

#include <algorithm>

#include "shell/TelvoraDlg.h"

void CGroupMgrCImpl::Start()
{
    IKVMTC2S* client = m_mainWnd->GetServerClient();
    if (!client || m_mgr)
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_groups.clear();
    }
    m_mgr = client->GetGroupMgr(*this);
    if (m_mgr)
        m_mgr->FetchGroupList();
}

void CGroupMgrCImpl::Stop()
{
    if (m_mgr) {
        m_mgr->Release();
        m_mgr = nullptr;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_groups.clear();
}

std::vector<tagGROUP_ITEM> CGroupMgrCImpl::GetGroups() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_groups;
}

void CGroupMgrCImpl::OnGroupItem(tagGROUP_ITEM& item)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = std::find_if(m_groups.begin(), m_groups.end(),
                           [&](const tagGROUP_ITEM& g) { return g.groupid == item.groupid; });
    if (it == m_groups.end())
        m_groups.push_back(item);
    else
        *it = item;
}

void CGroupMgrCImpl::OnGroupDeleted(std::uint32_t groupid)
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::erase_if(m_groups, [&](const tagGROUP_ITEM& g) { return g.groupid == groupid; });
}
