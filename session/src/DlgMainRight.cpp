/*
 * Stacks the peer's and the own side pane in one column and paints the ground behind them. The
 * heights are not stored: each RecalcLayout asks the owner's callback whether a call is up and
 * lets CMainRightLayout place both panes. A size event, ShowAV and the constructor lead there;
 * skin and title calls go straight to the panes.
 */
#include "DlgMainRight.h"

#include <wx/dcclient.h>

#include "DlgMsgLayout.h"
#include "ui/Gdi.h"

CDlgMainRight::CDlgMainRight(wxWindow* parent, const CRect& rect, std::function<bool()> remoteAVOpen,
                             const std::wstring& peerPicture, const std::wstring& selfPicture,
                             const std::wstring& fallback)
    : CSkinChildDialog(IDD, parent, rect.Size()), m_remoteAVOpen(std::move(remoteAVOpen))
{
    SetId(IDD);
    SetPosition(wxPoint(rect.left, rect.top));
    SetBackgroundColour(ToWx(kBackground));
    m_remote = new CDlgSidePane(this, IDC_REMOTE, kPeerTitle, peerPicture, fallback);
    m_local = new CDlgSidePane(this, IDC_LOCAL, kSelfTitle, selfPicture, fallback);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        RecalcLayout();
    });
    // The column's own colour over the skin's dialog colour.
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(this);
        dc.SetBrush(wxBrush(ToWx(kBackground)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(wxPoint(0, 0), GetClientSize());
    });
    RecalcLayout();
}

// The argument is not read: the callback decides, so the owner must change its own call state
// before this call, as CDlgMsg::ShowAVArea does.
void CDlgMainRight::ShowAV(bool)
{
    // The panes' own call parts come with the call panes; the heights follow
    // the session's call state at once.
    RecalcLayout();
}

void CDlgMainRight::ApplySkin(bool skinned)
{
    m_remote->ApplySkin(skinned);
    m_local->ApplySkin(skinned);
}

void CDlgMainRight::ShowReceiversTitle(bool receivers)
{
    m_remote->SetTitleText(receivers ? kReceiversTitle : kPeerTitle);
}

void CDlgMainRight::RecalcLayout()
{
    if (!m_remote)
        return;
    const wxSize c = GetClientSize();
    // An empty callback counts as no call; invoking it would throw std::bad_function_call.
    const tagMainRightRects r = CMainRightLayout::Place(CRect(0, 0, c.x, c.y), m_remoteAVOpen && m_remoteAVOpen());
    m_remote->SetSize(ToWx(r.remote));
    m_remote->Show();
    m_local->SetSize(ToWx(r.local));
    m_local->Show();
}
