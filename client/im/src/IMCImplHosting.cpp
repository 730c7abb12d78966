// CIMCImpl: the hosting of the file-sharing library and the user file
// manager, made at login and released at logout, and what both ask back.
#include "base/TextConv.h"
#include "im/IMCImpl.h"
#include "interfaces/IKVMTC2S.h"
#include "shell/ShellImageList.h"
#include "shell/ShellSettings.h"

// Only stores the factories; libraries already created are not touched.
void CIMCImpl::SetLibraryFactories(FileShareFactory fileShare, UserFileMgrFactory userFileMgr)
{
    m_fileShareFactory = std::move(fileShare);
    m_userFileMgrFactory = std::move(userFileMgr);
}

void CIMCImpl::ReleaseLibraries()
{
    // The member is cleared before Release, so a call that comes back into this object during the
    // release finds no library. The order is the same for the file manager below.
    if (m_fileShare) {
        IFileShare* share = m_fileShare;
        m_fileShare = nullptr;
        share->Release();
    }
    if (m_userFileMgr) {
        IUserFileMgr* files = m_userFileMgr;
        m_userFileMgr = nullptr;
        files->Release();
    }
}

void CIMCImpl::OnUserFileCommand(CCmdPacket& packet)
{
    // Network thread. The manager is reached on the user-interface thread,
    // where Stop releases it: a reply never meets a manager being released.
    m_posts.Post([this, copy = packet]() mutable {
        // Tested when the posted call runs, not when the packet arrives: a manager released in
        // between leads to the log line.
        if (m_userFileMgr)
            m_userFileMgr->OnPacket(copy);
        else
            LogOnce("userfile-no-manager", L"a file-cabinet command is dropped: no user file manager");
    });
}

void CIMCImpl::ShowUserFileMgr()
{
    if (m_userFileMgr)
        m_userFileMgr->ShowFileCabinet();
    else
        m_host.ShowNotice(L"文件管理器暂未提供");
}

void CIMCImpl::ShowPeerShare(std::uint32_t userid)
{
    if (m_fileShare)
        m_fileShare->ShowUserShares(userid);
    else
        m_host.ShowNotice(L"文件共享暂未提供");
}

// --- IFileShareNotify ---

std::wstring CIMCImpl::GetShareFileFolder()
{
    // Resolved anew on each call, so a changed setting counts from the next request on.
    return m_settings.ResolvePath(m_settings.shareFilePath);
}

// Without a server client the request is dropped silently, as in the other forwarding methods of
// this section; only GetP2PFile reports it.
void CIMCImpl::GetP2PUser(const std::string& filehash)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->GetP2PUser(filehash);
}

// Uses m_sendClient under the lock as SendSubcmd does, not GetServerClient like its neighbours,
// and leaves the packet's attributes alone.
void CIMCImpl::SendUserData(std::uint32_t userid, CCmdPacket& packet)
{
    // The library has set its own sub-command.
    std::shared_lock<std::shared_mutex> lock(m_sendLock);
    if (m_sendClient)
        m_sendClient->SendUserData(userid, packet);
}

void CIMCImpl::AddP2PFile(CCmdPacket& packet)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->AddP2PFile(packet);
}

void CIMCImpl::GetP2PSource(const std::string& filehash)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->GetP2PSource(filehash);
}

void CIMCImpl::GetP2PDir(std::uint32_t userid)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->GetP2PDir(userid);
}

void CIMCImpl::SearchP2PFile(CCmdPacket& packet)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->SearchP2PFile(packet);
}

// Returns -1 without a server client. 0 says only that the request was handed over, not that
// anything was found.
int CIMCImpl::GetP2PFile(std::uint32_t searchid, std::uint32_t startrow)
{
    IKVMTC2S* client = m_host.GetServerClient();
    if (!client)
        return -1;
    client->GetP2PFile(searchid, startrow);
    return 0;
}

void CIMCImpl::AddP2PUser(CCmdPacket& packet)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->AddP2PUser(packet);
}

void CIMCImpl::DelP2PFile(CCmdPacket& packet)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->DelP2PFile(packet);
}

void CIMCImpl::ShowUserInfoById(std::uint32_t userid)
{
    const tagUserInfo& self = m_host.GetLocalUser();
    if (userid == self.userid) {
        // ShowUserInfo gets a copy, so the host's own record can't be changed through it.
        tagUserInfo copy = self;
        ShowUserInfo(copy);
        return;
    }
    // Has to precede the lookup, as in IsFriend. A user without a friend record is passed over and
    // nothing is shown.
    TakeInbox();
    if (const FRIEND_RECORD* record = m_tree.FindFriendRecord(userid)) {
        tagUserInfo copy = *record;
        ShowUserInfo(copy);
    }
}

// --- IUserFileMgrNotify ---

std::wstring CIMCImpl::GetFileCabinetFolder()
{
    return m_settings.GetFileCabinetFolder();
}
