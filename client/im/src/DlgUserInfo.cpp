/*
 * A dialog showing one user's data on four notebook pages. ShowUser fills all pages and can be
 * called again for another user while the window is open; a memo packet goes on to the remark page
 * alone. However the window closes, it passes through CloseWindow, which reports the end once and
 * then destroys the dialog.
 */
#include "im/DlgUserInfo.h"

#include <wx/button.h>
#include <wx/notebook.h>

#include <utility>

#include "im/DlgUserRemark.h"

CDlgUserInfo::CDlgUserInfo(wxWindow* parent, IRemarkRequests& requests, CUserInfoServices services,
                           std::function<void()> closed)
    : wxDialog(parent, IDD, L"查看用户资料", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_services(std::move(services)),
      m_closed(std::move(closed))
{
    // The fallback message box has to be in place before the remark page is built, since that page
    // is handed inform.
    if (!m_services.inform)
        m_services.inform = MessageBoxInform(this);
    SetClientSize(430, 400);
    SetLogoIcons(this, m_services.pictures.appFolder);
    m_tabs = new wxNotebook(this, IDC_TAB, wxPoint(6, 6), wxSize(418, 350));
    m_base = new CDlgUserBaseInfo(m_tabs, m_services.pictures);
    m_contact = new CDlgUserContact(m_tabs);
    m_picture = new CDlgUserPicture(m_tabs, m_services.pictures);
    m_remark =
        new CDlgUserRemark(m_tabs, requests, m_services.pictures.appFolder, m_services.ownUserId, m_services.inform);
    m_tabs->AddPage(m_base, L"基本信息", true);
    m_tabs->AddPage(m_contact, L"联系方式");
    m_tabs->AddPage(m_picture, L"形象照片");
    m_tabs->AddPage(m_remark, L"备注信息");
    auto* close = new wxButton(this, IDC_CLOSE, L"关闭(&C)", wxPoint(348, 364), wxSize(76, 28));
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CloseWindow(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { CloseWindow(); });
    // Enter and Escape close it like the button.
    SetEscapeId(IDC_CLOSE);
    Bind(wxEVT_SIZE, [this, close](wxSizeEvent& ev) {
        const wxSize client = GetClientSize();
        // A client area of 430 by 400 gives tabs of 418 by 350 and the button at 348, 364, the
        // same places as at creation.
        m_tabs->SetSize(6, 6, client.x - 12, client.y - 50);
        close->Move(client.x - 82, client.y - 36);
        LayoutPages();
        ev.Skip();
    });
    m_tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& ev) {
        LayoutPages();
        ev.Skip();
    });
}

CDlgUserInfo::~CDlgUserInfo() = default;

void CDlgUserInfo::ShowUser(const tagUserInfo& user)
{
    // The pages are filled before the first Show, so the window never appears with empty fields.
    // An open window is only refilled and raised.
    m_base->Fill(user);
    m_contact->Fill(user);
    m_picture->Fill(user);
    m_remark->Fill(user);
    LayoutPages();
    if (!IsShown())
        Show();
    Raise();
}

void CDlgUserInfo::OnMemo(std::uint32_t userid, const CCmdPacket& packet)
{
    m_remark->OnMemo(userid, packet);
}

void CDlgUserInfo::LayoutPages()
{
    // The notebook gives the selected page its whole page area and hides
    // the others.
    m_tabs->Layout();
    if (wxWindow* page = m_tabs->GetCurrentPage())
        page->Refresh();
}

// For a holder that closes the view itself: the callback is dropped first, so it isn't called
// back.
void CDlgUserInfo::CloseView()
{
    m_closed = nullptr;
    CloseWindow();
}

void CDlgUserInfo::CloseWindow()
{
    // The exchange empties m_closed before the call, so closing again from inside the callback
    // doesn't report twice.
    if (auto closed = std::exchange(m_closed, nullptr))
        closed();
    // Destroy may delete a top-level window only later, when pending events are done; Hide makes
    // it vanish at once.
    Hide();
    Destroy();
}

// The factory holds a reference to requests and the bare parent pointer, so both have to outlive
// it. The services are fetched for each new window. A window destroys itself on closing, so the
// caller must not delete it and has to drop the pointer when closed is called.
UserInfoViewFactory MakeUserInfoViewFactory(wxWindow* parent, IRemarkRequests& requests,
                                            std::function<CUserInfoServices()> services)
{
    return [parent, &requests, services = std::move(services)](std::function<void()> closed) -> IUserInfoView* {
        return new CDlgUserInfo(parent, requests, services(), std::move(closed));
    };
}
