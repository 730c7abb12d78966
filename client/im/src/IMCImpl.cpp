#include "im/IMCImpl.h"

#include <algorithm>

#include "base/TextConv.h"
#include "frame/DlgMainTop.h"
#include "im/DlgUser.h"
#include "shell/TelvoraDlg.h"

CIMCImpl::CIMCImpl(CTelvoraDlg* mainWnd) : m_mainWnd(mainWnd), m_posts(mainWnd->Loop()) {}

CIMCImpl::~CIMCImpl() = default;

bool CIMCImpl::Start()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_groups.clear();
        m_friends.clear();
        m_friendListComplete = false;
    }
    IKVMTC2S* client = m_mainWnd->GetServerClient();
    if (!client)
        return false;
    client->FetchFriendGroupList();
    client->FetchFriendList();
    return true;
}

void CIMCImpl::Stop()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_groups.clear();
    m_friends.clear();
    m_friendListComplete = false;
}

void CIMCImpl::FetchLeaveWord()
{
    if (IKVMTC2S* client = m_mainWnd->GetServerClient())
        client->FetchLeaveWord();
}

void CIMCImpl::FetchBulletin()
{
    if (IKVMTC2S* client = m_mainWnd->GetServerClient())
        client->FetchBulletin();
}

void CIMCImpl::RequestOfflineFile()
{
    // Offline files belong to the file libraries, which are not built yet.
}

void CIMCImpl::ShowMainPanel()
{
    m_mainWnd->HideLoginWindow();
    m_mainWnd->ShowUserPanel();
    if (!m_mainWnd->IsHiddenToTray()) {
        m_mainWnd->Show();
        m_mainWnd->Raise();
    }
}

void CIMCImpl::OpenSessionById(std::uint32_t userId)
{
    if (userId == 0 || userId == m_mainWnd->GetLocalUserID())
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_openedSessions.push_back(userId);
    }
    m_mainWnd->Host().Log(L"session requested with user " + std::to_wstring(userId));
}

void CIMCImpl::UpdateUserStatus(int status)
{
    if (IKVMTC2S* client = m_mainWnd->GetServerClient())
        client->UpdateUserStatus(static_cast<std::uint8_t>(status));
}

std::wstring CIMCImpl::GetUserImage(std::uint32_t) const
{
    return L"";
}

std::wstring CIMCImpl::RequestUserImage(std::uint32_t userId)
{
    return GetUserImage(userId);
}

void CIMCImpl::ShowSettings()
{
    m_mainWnd->ShowOptionsPage(CTelvoraDlg::PAGE_REPLIES);
}

void CIMCImpl::SetOwnPicture(const std::wstring& path)
{
    if (CDlgMainTop* top = m_mainWnd->GetTitlePanel())
        top->SetUserPicture(path.empty() ? m_mainWnd->GetDefaultPictureFile() : path);
}

void CIMCImpl::OnUserItem(tagUSER_ITEM& item)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_friends[item.userid] = item;
    }
    PostPanelRefresh();
}

void CIMCImpl::OnFriendGroupItem(tagContactGroupItem& item)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = std::find_if(m_groups.begin(), m_groups.end(),
                               [&](const tagContactGroupItem& g) { return g.groupid == item.groupid; });
        if (it == m_groups.end())
            m_groups.push_back(item);
        else
            *it = item;
    }
    PostPanelRefresh();
}

void CIMCImpl::OnDeleteFriend(std::uint32_t userId)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_friends.erase(userId);
    }
    m_mainWnd->RemoveDefaultGroupFriend(userId);
    PostPanelRefresh();
}

void CIMCImpl::OnUserStatus(std::uint32_t userId, std::uint8_t status)
{
    // The own status changes only when the server says so: the title panel
    // follows here, not when the user chose it.
    if (userId == m_mainWnd->GetLocalUserID()) {
        m_mainWnd->SetLocalStatus(status);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_friends.find(userId);
        if (it != m_friends.end())
            it->second.status = status;
    }
    PostPanelRefresh();
}

void CIMCImpl::OnUserOffline(std::uint32_t userId)
{
    OnUserStatus(userId, 0);
}

void CIMCImpl::OnMessage(std::uint32_t fromUid, CCmdPacket&)
{
    m_mainWnd->Host().Log(L"message from user " + std::to_wstring(fromUid));
}

void CIMCImpl::OnFetchFriendEnd()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_friendListComplete = true;
    }
    PostPanelRefresh();
}

std::vector<tagContactGroupItem> CIMCImpl::GetGroups() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_groups;
}

std::vector<tagUSER_ITEM> CIMCImpl::GetFriends() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<tagUSER_ITEM> out;
    out.reserve(m_friends.size());
    for (const auto& [id, item] : m_friends)
        out.push_back(item);
    return out;
}

bool CIMCImpl::IsFriendListComplete() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_friendListComplete;
}

std::vector<std::uint32_t> CIMCImpl::GetOpenedSessions() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_openedSessions;
}

void CIMCImpl::PostPanelRefresh()
{
    {
        // One refresh at a time: a list of a hundred friends arrives as a
        // hundred records within a few milliseconds.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_refreshPosted)
            return;
        m_refreshPosted = true;
    }
    m_posts.Post([this] {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_refreshPosted = false;
        }
        if (CDlgUser* panel = m_mainWnd->GetUserPanel())
            panel->ShowContacts(GetGroups(), GetFriends());
    });
}
