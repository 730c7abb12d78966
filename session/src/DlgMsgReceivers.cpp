// The session window's extra receivers and the peer's side of the column.
#include "CallPanes.h"
#include "DlgMainRight.h"
#include "DlgMsg.h"
#include "DlgMsgCalls.h"
#include "DlgMultiUser.h"
#include "DlgRemote.h"
#include "ui/ControlTable.h"

std::vector<std::uint32_t> CDlgMsg::GetReceiverIds() const
{
    // Without a list panel there are no extra receivers, so callers get an empty vector and not an
    // error.
    return m_receivers ? m_receivers->Receivers().GetReceiverIds() : std::vector<std::uint32_t>{};
}

void CDlgMsg::ShowReceivers(std::list<tagUserInfo>& users)
{
    if (!m_rightPane)
        return;
    wxWindow* area = m_rightPane->GetRemoteArea();
    // The panel is made on first use and kept, so a later call only replaces its contents.
    // HideReceivers destroys it, and the next call then builds a new one.
    if (!m_receivers) {
        m_receivers = new CDlgMultiReceiver(area, m_programFolder);
        area->Bind(wxEVT_SIZE, [this, area](wxSizeEvent& ev) {
            ev.Skip();
            // This handler stays bound to the area after HideReceivers has destroyed the panel,
            // hence the test.
            if (m_receivers)
                m_receivers->SetSize(area->GetClientSize());
        });
    }
    m_receivers->SetReceivers(users);
    // The area may not change size after the panel is made, so the first size is set by hand.
    m_receivers->SetSize(area->GetClientSize());
    m_receivers->Show();
    m_receivers->Raise();
    m_rightPane->ShowReceiversTitle(true);
    // The call pane stays, hidden under the list.
    if (m_calls && m_calls->Panes().GetRemote())
        m_calls->Panes().GetRemote()->Hide();
}

void CDlgMsg::HideReceivers()
{
    if (!m_receivers)
        return;
    m_receivers->Destroy();
    // Cleared because the size handler and GetReceiverIds take a non-null pointer for a live
    // panel.
    m_receivers = nullptr;
    if (m_rightPane)
        m_rightPane->ShowReceiversTitle(false);
    if (m_calls && m_calls->Panes().GetRemote())
        m_calls->Panes().GetRemote()->Show();
}

void CDlgMsg::SetPeerImage(const std::wstring& path)
{
    if (m_rightPane)
        m_rightPane->GetRemote()->SetPicture(path);
}

void CDlgMsg::AddReceivers(std::list<tagUserInfo>& users)
{
    // An empty list leaves the present receivers alone, unlike an empty choice in ChooseReceivers,
    // which removes them.
    if (!users.empty())
        ShowReceivers(users);
}

void CDlgMsg::ChooseReceivers()
{
    CDlgMultiUser dialog(this, m_notify.GetContactTree(), m_peer.Peer().userid, GetReceiverIds(), m_programFolder);
    // The session window can be released while the modal dialog runs, so m_released is read again
    // afterwards.
    if (RunModal(dialog) != IDOK || m_released)
        return;
    if (dialog.Result().empty())
        HideReceivers();
    else
        ShowReceivers(dialog.Result());
}
