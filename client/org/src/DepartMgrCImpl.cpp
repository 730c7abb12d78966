#include "org/DepartMgrCImpl.h"

#include <algorithm>

#include "shell/TelvoraDlg.h"

void CDepartMgrCImpl::Start()
{
    IKVMTC2S* client = m_mainWnd->GetServerClient();
    if (!client || m_mgr)
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_departs.clear();
    }
    m_mgr = client->GetDepartMgr(*this);
    if (m_mgr)
        m_mgr->FetchDepartItem(0);
}

void CDepartMgrCImpl::Stop()
{
    if (m_mgr) {
        m_mgr->Release();
        m_mgr = nullptr;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_departs.clear();
}

std::vector<tagDEPART_ITEM> CDepartMgrCImpl::GetDeparts() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_departs;
}

void CDepartMgrCImpl::OnDepartItem(tagDEPART_ITEM& item)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = std::find_if(m_departs.begin(), m_departs.end(),
                           [&](const tagDEPART_ITEM& d) { return d.departid == item.departid; });
    if (it == m_departs.end())
        m_departs.push_back(item);
    else
        *it = item;
}
