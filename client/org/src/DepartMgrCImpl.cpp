/*
 * Keeps the departments and members that the server reports and has the host show them as a tree.
 * Start asks the server client for the top level; answers arrive through the callbacks, which
 * change the two lists under m_lock and then request a refresh. The refresh runs ShowTree on the
 * user-interface loop, which hands copies of both lists to the host. Stop empties the lists and
 * turns away later records.
 */
#include "org/DepartMgrCImpl.h"

#include "interfaces/IKVMTC2S.h"
#include "RecordList.h"

CDepartMgrCImpl::CDepartMgrCImpl(IDepartMgrHost& host, IThreadLoop& uiLoop)
    : m_host(host), m_refresh(uiLoop, [this] { ShowTree(); }), m_posts(uiLoop)
{
}

void CDepartMgrCImpl::SetAnswerListeners(DepartListener departs, MemberListener members)
{
    m_departListener = std::move(departs);
    m_memberListener = std::move(members);
}

bool CDepartMgrCImpl::Start()
{
    IKVMTC2S* client = m_host.GetServerClient();
    // A second Start while a manager is held changes nothing and returns true.
    if (!client || m_mgr)
        return m_mgr != nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_departs.clear();
        m_members.clear();
        // Set before GetDepartMgr hands this object over, because a record that comes while it is
        // false is dropped.
        m_active = true;
    }
    m_mgr = client->GetDepartMgr(*this);
    if (m_mgr)
        m_mgr->FetchDepartItem(0);
    return m_mgr != nullptr;
}

void CDepartMgrCImpl::Stop()
{
    if (m_mgr) {
        m_mgr->Release();
        m_mgr = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_active = false;
        m_departs.clear();
        m_members.clear();
    }
    // Both lists are empty now, so this refresh clears the tree on screen.
    m_refresh.Request();
}

void CDepartMgrCImpl::FetchDepartItem(std::uint32_t departid)
{
    if (m_mgr)
        m_mgr->FetchDepartItem(departid);
}

void CDepartMgrCImpl::FetchDepartMemberItem(std::uint32_t departid)
{
    if (m_mgr)
        m_mgr->FetchDepartMemberItem(departid);
}

std::vector<tagDEPART_ITEM> CDepartMgrCImpl::GetDeparts() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_departs;
}

std::vector<tagDEPART_MEMBER_ITEM> CDepartMgrCImpl::GetMembers(std::uint32_t departid) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return RecordsWhere(m_members, [&](const tagDEPART_MEMBER_ITEM& m) { return m.departid == departid; });
}

void CDepartMgrCImpl::OnDepartItem(tagDEPART_ITEM& item)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_active)
            return;
        UpsertRecord(m_departs, item,
                     [](const tagDEPART_ITEM& a, const tagDEPART_ITEM& b) { return a.departid == b.departid; });
    }
    m_refresh.Request();
    // The posted call carries its own copy, since item is a reference that need not outlive this
    // callback.
    if (m_departListener)
        m_posts.Post([this, copy = item] { m_departListener(copy); });
}

void CDepartMgrCImpl::OnDepartMemberItem(tagDEPART_MEMBER_ITEM& item)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_active)
            return;
        // Department and user together form the key: a user in departments 2 and 3 has two
        // records.
        UpsertRecord(m_members, item, [](const tagDEPART_MEMBER_ITEM& a, const tagDEPART_MEMBER_ITEM& b) {
            return a.departid == b.departid && a.userinfo.userid == b.userinfo.userid;
        });
    }
    m_refresh.Request();
    if (m_memberListener)
        m_posts.Post([this, copy = item] { m_memberListener(copy); });
}

void CDepartMgrCImpl::OnDepartMemberStatus(std::uint32_t userid, std::uint8_t status, std::uint32_t)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The status names no department, so it goes into all the user's records.
        for (tagDEPART_MEMBER_ITEM& m : m_members)
            if (m.userinfo.userid == userid)
                m.userinfo.status = status;
    }
    m_refresh.Request();
}

void CDepartMgrCImpl::ShowTree()
{
    std::vector<tagDEPART_ITEM> departs;
    std::vector<tagDEPART_MEMBER_ITEM> members;
    {
        // The host is called after the lock is released; if it called GetMembers from
        // ShowDepartTree under the lock, the same mutex would be locked twice.
        std::lock_guard<std::mutex> lock(m_lock);
        departs = m_departs;
        members = m_members;
    }
    m_host.ShowDepartTree(departs, members);
}
