/*
 * Turns the stored records of the two people into display text and passes three tool-bar commands
 * on to the host. The records are held by value, so a status change reaches the texts and the
 * offline test only through SetPeerStatus. Records hold narrow strings, which are widened on the
 * way out.
 */
#include "DlgMsgPeer.h"

#include <list>

#include "base/TextConv.h"

CDlgMsgPeer::CDlgMsgPeer(IDlgMsgNotify& notify, const tagUserInfo& peer, const tagUserInfo& self,
                         std::function<void(const std::wstring&)> systemText)
    : m_notify(notify), m_peer(peer), m_self(self), m_systemText(std::move(systemText))
{
}

std::wstring CDlgMsgPeer::DisplayName(const tagUserInfo& user)
{
    return PA2W(user.nickname.empty() ? user.username : user.nickname);
}

std::wstring CDlgMsgPeer::StatusText(std::uint8_t status)
{
    switch (status) {
    case 0:
        return L"离线↓";
    case 1:
        return L"在线↓";
    case 2:
        return L"忙碌↓";
    case 3:
        return L"离开↓";
    case 4:
        return L"离线↓";
    default:
        return L"";
    }
}

std::wstring CDlgMsgPeer::GetPeerUserName() const
{
    return PA2W(m_peer.username);
}

std::wstring CDlgMsgPeer::GetPeerTheme() const
{
    return PA2W(m_peer.theme);
}

std::wstring CDlgMsgPeer::Caption() const
{
    return L"与 " + GetPeerName() + L" 交谈中";
}

bool CDlgMsgPeer::OnCommand(unsigned id)
{
    switch (id) {
    case ID_DLGMSG_TEMP_VODOZAD: {
        // Status 0 or 4 ends here with a line in the history. The result is still true, because
        // the command was handled even though nothing was opened.
        if (IsOfflineForCalls(m_peer.status)) {
            if (m_systemText)
                m_systemText(kPeerOfflineText);
            return true;
        }
        // The member list starts with the peer alone.
        std::list<tagUserInfo> members{m_peer};
        m_notify.CreateTempVodozad(PW2A(kTempVodozadName), members);
        return true;
    }
    case ID_DLGMSG_HISTORY:
        m_notify.ShowMessageHistory(m_peer.userid);
        return true;
    case ID_DLGMSG_PEER_SHARE:
        m_notify.ShowPeerShare(m_peer.userid);
        return true;
    default:
        return false;
    }
}
