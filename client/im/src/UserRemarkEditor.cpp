#include "im/UserRemarkEditor.h"

#include <utility>

#include "im/ContactTexts.h"

CUserRemarkEditor::CUserRemarkEditor(IRemarkRequests& requests, std::wstring appFolder, std::uint32_t ownUserId)
    : m_requests(requests), m_appFolder(std::move(appFolder)), m_ownUserId(ownUserId)
{
}

bool CUserRemarkEditor::Fill(const tagUserInfo& contact)
{
    m_contact = contact.userid;
    CUserRemark file;
    switch (file.Load(FilePath())) {
    case CUserRemark::LOADED:
        // The name shown is the contact's display name as the server has it
        // for us, which the last Save made the remark name.
        file.remarkName = CContactTexts::DisplayName(contact);
        m_shown = file;
        return true;
    case CUserRemark::MISSING:
        m_requests.GetMemo(m_contact);
        return false;
    case CUserRemark::UNREADABLE:
        break;
    }
    return false;
}

bool CUserRemarkEditor::OnMemo(std::uint32_t userid, const CCmdPacket& packet)
{
    if (userid != m_contact || m_contact == 0)
        return false;
    m_shown = CUserRemark::FromMemo(packet);
    return true;
}

bool CUserRemarkEditor::Save(const CUserRemark& typed)
{
    m_shown = typed;
    m_requests.UpdateNickName(m_contact, typed.remarkName);
    CCmdPacket memo = typed.MakeMemo(m_ownUserId, m_contact);
    m_requests.SetMemo(m_contact, memo);
    return typed.Save(FilePath());
}
