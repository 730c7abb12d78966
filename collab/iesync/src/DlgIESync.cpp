/*
 * Hosts the co-browsing tabs in one panel and passes traffic both ways. Received commands and
 * local addresses go into the model, which calls back through CreateBrowser, PaneActivated and
 * TabsChanged to have panes made, shown and listed; its outgoing packets leave through the notify
 * object. The bars exist only after Create, so methods that can run earlier test for them. Release
 * closes the panes and then destroys the window.
 */
#include "DlgIESync.h"

#include <cstdio>

#include "DlgIE.h"
#include "DlgIEToolBar.h"
#include "DlgTab.h"

namespace {

// 342 x 190 dialog units of Tahoma 8.
constexpr int kWidth = 513, kHeight = 309;
constexpr int kBarHeight = 30;
// What the bars take from the pane's height: 30 for the navigation bar, 25 for the tab strip and a
// gap of 2.
constexpr int kBottom = 57;

// The cast holds because CreateBrowser below gives the model nothing but CDlgIE objects. A null
// pane gives null.
CDlgIE* PaneWindow(const CIESyncPane* pane)
{
    return pane ? static_cast<CDlgIE*>(pane->browser.get()) : nullptr;
}

}  // namespace

CDlgIESync::CDlgIESync(IIESyncNotify& notify)
    : m_notify(notify),
      m_model(
          *this, [this](CCmdPacket& packet) { m_notify.SendIESyncPacket(packet); }, {},
          [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); })
{
}

CDlgIESync::~CDlgIESync() = default;

bool CDlgIESync::Create(wxWindow* parent)
{
    if (!wxPanel::Create(parent, IDD, wxDefaultPosition, wxSize(kWidth, kHeight), wxBORDER_NONE | wxTAB_TRAVERSAL))
        return false;
    // Hidden until its host places it (a layout cell or a panel of the main
    // window).
    Hide();
    m_images = std::make_unique<CIESyncImages>();
    m_toolBar = new CDlgIEToolBar(*this, *m_images);
    m_tabBar = new CDlgTab(*this, *m_images);
    m_fullScreenButton = new CButtonST(this, IDC_FULLSCREEN, L"", CRect(0, 0, 24, 25));
    m_fullScreenButton->SetIcon(m_images->Get(CIESyncImages::FULL_SCREEN));
    m_fullScreenButton->OffsetColor(CButtonST::BTNST_COLOR_BK_IN, 30, true);
    m_fullScreenButton->CreateToolTip(L"全屏", 100);
    m_fullScreenButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFullScreen(); });
    UpdateFullScreenButton();
    // Bound once the bars and the button exist, since ArrangeChildren tests only m_toolBar and
    // then uses all three.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        ArrangeChildren();
    });
    ArrangeChildren();
    return true;
}

void CDlgIESync::Release()
{
    if (m_released)
        return;
    // Set before anything is torn down: ReleaseConnections also leads here, and a nested call must
    // return at once. It also keeps UpdateFullScreenButton off the button from now on.
    m_released = true;
    LeaveTemplet();
    // This calls back into PaneActivated and TabsChanged, so it has to run while the window and
    // its tab bar are still alive.
    m_model.CloseAllPanes();
    if (m_tabBar)
        m_tabBar->RemoveAllTabs();
    m_images.reset();
    Destroy();
}

void CDlgIESync::OnIESyncPacket(CCmdPacket& packet)
{
    m_model.OnIESyncPacket(packet);
}

void CDlgIESync::SetLocked(bool locked)
{
    // A disabled window passes no mouse or keyboard input to its panes, bar
    // and tabs; commands from the leader still reach the model.
    m_locked = locked;
    Enable(!locked);
    if (m_toolBar)
        m_toolBar->Enable(!locked);
    if (m_tabBar)
        m_tabBar->Enable(!locked);
}

void CDlgIESync::Navigate(const std::wstring& address)
{
    m_model.Navigate(address);
}

void CDlgIESync::OnResizedWnd(int cx, int cy, bool visible)
{
    CTMWndChild::OnResizedWnd(cx, cy, visible);
    SetSize(0, 0, cx, cy);
    Show(visible);
    UpdateFullScreenButton();
    // SetSize raises no size event when the size stays the same, so the children are placed
    // explicitly.
    ArrangeChildren();
}

void CDlgIESync::OnAttachedToTemplet(CTMWndParent* parent)
{
    CTMWndChild::OnAttachedToTemplet(parent);
    UpdateFullScreenButton();
}

void CDlgIESync::OnDetachedFromTemplet()
{
    CTMWndChild::OnDetachedFromTemplet();
    UpdateFullScreenButton();
}

std::unique_ptr<IIESyncBrowser> CDlgIESync::CreateBrowser(CIESyncPane& pane)
{
    // The browser keeps a reference to the pane, which is on the heap and owns it, so the
    // reference holds when the model moves the pane's pointer into its list.
    auto browser = std::make_unique<CDlgIE>(this, m_model, pane);
    // Locked windows hand their panes no input either.
    browser->GetWnd()->Enable(!m_locked);
    return browser;
}

void CDlgIESync::TabsChanged()
{
    if (!m_tabBar)
        return;
    std::vector<CIESyncPane*> panes;
    for (const auto& p : m_model.Panes())
        panes.push_back(p.get());
    m_tabBar->Sync(panes, m_model.ActivePane());
}

void CDlgIESync::PaneActivated(CIESyncPane* pane)
{
    // Needs no null test: the model lists a pane only after its browser was made.
    for (const auto& p : m_model.Panes())
        if (p.get() != pane)
            PaneWindow(p.get())->GetWnd()->Hide();
    if (CDlgIE* shown = PaneWindow(pane)) {
        const wxSize client = GetClientSize();
        shown->GetWnd()->SetSize(0, kBarHeight, client.x, std::max(0, client.y - kBottom));
        shown->GetWnd()->Show();
        shown->FitBrowser();
    }
}

// In a client area of 513 x 309 the pane starts at 32 and is 307 - 2 - 57 = 248 high, ending at
// 280, two pixels above the tab strip at 282. Sizes are held at 0 because wxWidgets reads -1 as
// "default".
void CDlgIESync::ArrangeChildren()
{
    if (!m_toolBar)
        return;
    const wxSize client = GetClientSize();
    const int l = 2, t = 2, r = client.x - 2, b = client.y - 2;
    m_toolBar->SetSize(l, t, std::max(0, r - l), kBarHeight);
    m_tabBar->SetSize(l, b - CDlgTab::kTabHeight, std::max(0, r - l - 24), CDlgTab::kTabHeight);
    m_fullScreenButton->SetSize(r - 24, b - 25, 24, 25);
    if (CDlgIE* shown = PaneWindow(m_model.ActivePane())) {
        shown->GetWnd()->SetSize(l, t + kBarHeight, std::max(0, r - l), std::max(0, b - t - kBottom));
        shown->FitBrowser();
    }
}

void CDlgIESync::OnFullScreen()
{
    OnSetFullScrn();
    UpdateFullScreenButton();
}

void CDlgIESync::UpdateFullScreenButton()
{
    if (!m_fullScreenButton || m_released)
        return;
    const bool full = IsFullScrn();
    m_fullScreenButton->Show(GetWndParent() != nullptr || full);
    m_fullScreenButton->CreateToolTip(full ? L"停止全屏" : L"全屏", 100);
}
