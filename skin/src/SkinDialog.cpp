/*
 * Dialogs whose frame and background follow the loaded skin. CSkinDialog borrows m_skin from
 * SkinStore and passes hit tests, frame painting and mouse presses to it; without a skin it falls
 * back to the system frame. As a listener of the store it drops the pointer before a skin is
 * destroyed and finds it again by m_skinName after a reload. Shape and title band are refreshed as
 * size and state change. CSkinChildDialog is a panel that only takes over the background colour.
 */
#include "skin/SkinDialog.h"

#include <chrono>
#include <cstdlib>

#include <wx/dcclient.h>
#include <wx/utils.h>

#include "skin/SkinMenuPainter.h"
#include "skin/SkinPopupMenu.h"
#include "skin/SkinResources.h"
#include "ui/ControlTable.h"

namespace {

// Distance under which a window edge snaps to the work area's edge.
constexpr int kSnap = 6;

// A steady clock is not moved by changes of the system time. The 32-bit value wraps after about 49
// days, but the unsigned difference of two readings stays right across the wrap.
std::uint32_t NowMs()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

// Returns the top-left corner the window should have, each axis on its own. With a work area from
// 0 to 1000, a window 300 wide at x = 697 ends at 997, 3 short of the edge, and moves to 700. A
// distance of exactly kSnap does not snap.
CPoint SnapToWorkArea(const CRect& window, const CRect& work)
{
    CPoint p = window.TopLeft();
    const int w = window.Width();
    const int h = window.Height();
    if (std::abs(p.x - work.left) < kSnap)
        p.x = work.left;
    if (std::abs(p.y - work.top) < kSnap)
        p.y = work.top;
    // A window as wide as the work area or wider skips this test, so the right edge cannot undo a
    // snap to the left one.
    if (w < work.Width() && std::abs(p.x + w - work.right) < kSnap)
        p.x = work.right - w;
    if (h < work.Height() && std::abs(p.y + h - work.bottom) < kSnap)
        p.y = work.bottom - h;
    return p;
}

CSkinDialog::CSkinDialog(UINT templateId, wxWindow* parent, CSize clientSize, const wxString& title)
    : CTopLevelWindow(parent, title, clientSize), m_templateId(templateId)
{
    wxPanel* client = GetClientPanel();
    client->SetBackgroundStyle(wxBG_STYLE_PAINT);
    client->Bind(wxEVT_PAINT, &CSkinDialog::OnClientPaint, this);
    client->Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ArrangeLayout();
        ev.Skip();
    });
    for (auto type : {wxEVT_BUTTON, wxEVT_CHECKBOX, wxEVT_RADIOBUTTON, wxEVT_MENU})
        Bind(type, &CSkinDialog::OnCommandEvent, this);
    Bind(wxEVT_MAXIMIZE, [this](wxMaximizeEvent& ev) {
        OnWindowSized(GetClientAreaSize());
        ev.Skip();
    });
    SkinStore().AddListener(this);
}

CSkinDialog::~CSkinDialog()
{
    // The store would otherwise go on calling a destroyed dialog.
    SkinStore().RemoveListener(this);
}

bool CSkinDialog::Create()
{
    if (m_created)
        return true;
    // Set before OnInitDialog, so a nested or later call, such as the one in DoModal, does not
    // initialise twice. Such a repeated call returns true whatever the first one gave.
    m_created = true;
    const bool ok = OnInitDialog();
    // The size the dialog was designed at is the smallest it may become.
    SetMinSize(GetSize());
    return ok;
}

int CSkinDialog::DoModal()
{
    // The result is not looked at: a false from OnInitDialog does not keep the dialog from
    // running.
    Create();
    return CTopLevelWindow::DoModal();
}

bool CSkinDialog::OnCommand(UINT id, int)
{
    // In a modal dialog the id becomes the result of DoModal; a modeless one is simply closed.
    if (id == IDOK || id == IDCANCEL) {
        if (IsModalRunning())
            EndDialog(static_cast<int>(id));
        else
            Close();
        return true;
    }
    return false;
}

void CSkinDialog::OnCommandEvent(wxCommandEvent& ev)
{
    // Ids wxWidgets assigns itself are negative and would turn into huge numbers as UINT. Commands
    // nobody handled are skipped so that they travel on.
    if (ev.GetId() <= 0 || !OnCommand(static_cast<UINT>(ev.GetId()), ev.GetInt()))
        ev.Skip();
}

bool CSkinDialog::SkinMe(const wchar_t* name, UINT iconId)
{
    // Taken before the frame changes and set again afterwards, so the contents keep their size
    // while the frame around them grows or shrinks.
    const CSize client = GetClientAreaSize();
    // The name is kept even when no skin is found for it, so a later reload tries it again.
    m_skinName = name ? name : L"";
    m_skin = SkinStore().FindWindowSkin(m_skinName);
    m_state = CWindowSkinState();
    if (iconId != 0)
        SkinResources().SetWindowIcon(iconId, this);
    SetWindowRegion(std::nullopt);
    if (m_skin) {
        SetSystemFrame(false);
        SetFrameInsets(m_skin->GetFrameSizes());
        SetClientAreaSize(client);
        // Must follow the resizing, because the region is built for the window's present size.
        RefreshRegion();
    } else {
        SetSystemFrame(true);
        SetFrameInsets(CRect());
        SetClientAreaSize(client);
    }
    GetClientPanel()->Refresh();
    Refresh();
    return m_skin != nullptr;
}

void CSkinDialog::ClearSkin()
{
    const CSize client = GetClientAreaSize();
    m_skin = nullptr;
    // Forgetting the name keeps OnSkinReloaded from putting the skin back.
    m_skinName.clear();
    SetWindowRegion(std::nullopt);
    SetSystemFrame(true);
    SetFrameInsets(CRect());
    SetClientAreaSize(client);
    Refresh();
}

// m_skinName stays, so OnSkinReloaded can look the skin up again. Until then the null checks on
// m_skin make the dialog act as one without a skin.
void CSkinDialog::OnSkinUnloading()
{
    m_skin = nullptr;  // the window skin is about to be destroyed
}

void CSkinDialog::OnSkinReloaded()
{
    if (!m_skinName.empty()) {
        // SkinMe assigns to m_skinName, so it is given a copy instead of a pointer into that
        // string. Icon id 0 leaves the window's icon as it is.
        const std::wstring name = m_skinName;
        SkinMe(name.c_str(), 0);
    } else {
        GetClientPanel()->Refresh();
    }
}

void CSkinDialog::SetTitle(const wxString& title)
{
    CTopLevelWindow::SetTitle(title);
    if (m_skin)
        RefreshBand();
}

void CSkinDialog::RefreshRegion()
{
    if (!m_skin || IsIconized())
        return;
    // A maximised window keeps its full rectangle, without shaped corners.
    if (IsMaximized()) {
        SetWindowRegion(std::nullopt);
        return;
    }
    const wxSize s = GetClientSize();
    auto mask = m_skin->BuildRegion(CSize(s.x, s.y));
    if (!mask) {
        SetWindowRegion(std::nullopt);
        return;
    }
    wxRegion region;
    // The mask arrives as rectangles, and their union is the window's shape.
    for (const CRect& r : mask->Runs())
        region.Union(r.left, r.top, r.Width(), r.Height());
    SetWindowRegion(region);
}

void CSkinDialog::RefreshBand()
{
    if (!m_skin)
        return;
    const wxSize s = GetClientSize();
    // At least one row is asked for, even if the skin's top frame is 0 high.
    RefreshRect(wxRect(0, 0, s.x, std::max(1, m_skin->GetFrameSizes().top)), false);
}

int CSkinDialog::OnNcHitTest(CPoint screen)
{
    if (!m_skin)
        return CTopLevelWindow::OnNcHitTest(screen);
    return m_skin->HitTest(GetWindowRectScreen(), screen, IsSizable(), IsMaximized());
}

bool CSkinDialog::OnNcLButtonDown(int hit, CPoint)
{
    if (!m_skin)
        return false;
    // The skin notes the press in m_state and says what is to follow.
    switch (m_skin->NcLButtonDown(m_state, hit)) {
    case CWindowSkin::Press::NotHandled:
        return false;
    case CWindowSkin::Press::Handled:
        RefreshBand();
        return true;
    case CWindowSkin::Press::TrackSystemMenu:
        RefreshBand();
        // Tracking runs its own loop; let the press finish first.
        CallAfter([this] { TrackSystemMenu(); });
        return true;
    }
    return false;
}

void CSkinDialog::AppendSystemMenuItem(UINT id, const std::wstring& text)
{
    // Kept for each later building of the menu, where these entries come after Close. An id of 0
    // stands for a separator.
    m_systemItems.push_back({id, text});
}

void CSkinDialog::BuildSystemMenu(CMenu& menu) const
{
    // Maximised, Restore can be chosen while Move, Size and Maximize are grey. Otherwise Restore
    // is grey, and Size too if the window is not sizable.
    const bool maximised = IsMaximized();
    menu.AppendString(SC_RESTORE, L"还原(&R)", maximised ? MF_STRING : MF_GRAYED);
    menu.AppendString(SC_MOVE, L"移动(&M)", maximised ? MF_GRAYED : MF_STRING);
    menu.AppendString(SC_SIZE, L"大小(&S)", (maximised || !IsSizable()) ? MF_GRAYED : MF_STRING);
    menu.AppendString(SC_MINIMIZE, L"最小化(&N)");
    menu.AppendString(SC_MAXIMIZE, L"最大化(&X)", maximised ? MF_GRAYED : MF_STRING);
    menu.AppendSeparator();
    menu.AppendString(SC_CLOSE, L"关闭(&C)\tAlt+F4");
    for (const CSystemMenuItem& item : m_systemItems) {
        if (item.id == 0)
            menu.AppendSeparator();
        else
            menu.AppendString(item.id, item.text);
    }
}

void CSkinDialog::TrackSystemMenu()
{
    // This runs later through CallAfter, so the skin may have gone since the press.
    if (!m_skin)
        return;
    const CRect window = GetWindowRectScreen();
    auto anchor = m_skin->AnchorRect(CWindowSkin::AnchorSystem, window.Size());
    if (!anchor)
        return;
    CMenu menu;
    BuildSystemMenu(menu);
    const std::uint32_t opened = NowMs();
    // The anchor is relative to the window. With the window at (100, 50) and an anchor with left 4
    // and bottom 24, the menu opens at (104, 74).
    const UINT chosen = menu.Track(this, CPoint(window.left + anchor->left, window.top + anchor->bottom));
    const std::uint32_t openMs = NowMs() - opened;
    const wxPoint mouse = wxGetMousePosition();
    const bool onSystem = m_skin && OnNcHitTest(CPoint(mouse.x, mouse.y)) == HTSYSMENU;
    // Events are handled while the menu is open and may unload the skin, so the pointer is tested
    // again before use.
    if (!m_skin)
        return;
    // The skin weighs the choice, the time the menu was open and whether the mouse is on the
    // system button. A result of 0 posts nothing.
    if (const UINT command = m_skin->SystemMenuClosed(m_state, chosen, openMs, onSystem))
        PostSysCommand(command);
    RefreshBand();
}

void CSkinDialog::OnNcLButtonUp(int, CPoint)
{
    if (!m_skin)
        return;
    if (const UINT command = m_skin->NcLButtonUp(m_state, IsMaximized()))
        PostSysCommand(command);
    RefreshBand();
}

bool CSkinDialog::OnNcLButtonDblClk(int hit, CPoint)
{
    if (!m_skin)
        return false;
    if (const UINT command = m_skin->NcLButtonDblClk(hit)) {
        PostSysCommand(command);
        return true;
    }
    return false;
}

void CSkinDialog::OnNcMouseMove(int hit, CPoint)
{
    // The band is repainted only when the skin reports a change, not at every mouse move.
    if (m_skin && m_skin->NcMouseMove(m_state, hit, wxGetMouseState().LeftIsDown()))
        RefreshBand();
}

void CSkinDialog::OnNcPaint(wxDC& dc)
{
    if (!m_skin) {
        CTopLevelWindow::OnNcPaint(dc);
        return;
    }
    const wxSize s = GetClientSize();
    wxImage icon;
    if (GetIcon().IsOk())
        icon = GetIcon().ConvertToImage();
    m_skin->Paint(dc, CSize(s.x, s.y), m_active, false, GetTitle().ToStdWstring(), icon.IsOk() ? &icon : nullptr,
                  m_state);
}

void CSkinDialog::OnNcActivate(bool active)
{
    // A disabled dialog is drawn as inactive even when it is activated.
    m_active = IsEnabled() && active;
    if (m_skin)
        RefreshBand();
}

void CSkinDialog::OnWindowSized(CSize)
{
    RefreshRegion();
    // The window manager reports a new maximised state after the size it
    // gave; the shape is built again once both have arrived.
    if (!m_regionPending) {
        // Size changes that arrive before the queued call runs share that one call.
        m_regionPending = true;
        CallAfter([this] {
            m_regionPending = false;
            RefreshRegion();
        });
    }
}

void CSkinDialog::OnWindowMoved(CPoint)
{
    const wxRect r = GetRect();
    const CRect window(CPoint(r.x, r.y), CSize(r.width, r.height));
    // Swallows the notification caused by the Move below. A window dropped at x = 4 beside a work
    // area starting at 0 is moved to 0, and the report of that move only clears the flag.
    if (m_snapped) {
        m_snapped = false;
        return;
    }
    const CPoint p = SnapToWorkArea(window, GetWorkArea());
    if (p.x != window.left || p.y != window.top) {
        // Set before Move, since the notification may arrive while that call is still running.
        m_snapped = true;
        Move(p.x, p.y);
    }
}

void CSkinDialog::PaintClientBackground(wxDC& dc)
{
    const wxSize s = GetClientPanel()->GetClientSize();
    const CRect client(0, 0, s.x, s.y);
    // The plain colour is needed only when the skin does not paint the background itself.
    if (m_skin && m_skin->EraseBackground(dc, client))
        return;
    dc.SetBackground(wxBrush(ToWx(GetDialogBkColor())));
    dc.Clear();
}

void CSkinDialog::OnClientPaint(wxPaintEvent&)
{
    wxPaintDC dc(GetClientPanel());
    PaintClientBackground(dc);
}

void CSkinDialog::OnInitMenuPopup(CMenu* menu, UINT, bool)
{
    // An empty menu has no first entry whose id could be read below.
    if (!menu || menu->GetMenuItemCount() == 0)
        return;
    const UINT first = menu->GetMenuItemID(0);
    if (first == SC_RESTORE || first == SC_MOVE)
        return;  // the window's system menu keeps its own look
    SkinMenuPainter().Prepare(menu);
    UpdateMenuCommandUI(menu, this);
}

bool CSkinDialog::UpdateCommandUI(UINT, CMenuItem&)
{
    // By default no command is claimed and the item stays as it is.
    return false;
}

UINT CSkinDialog::TrackMenu(CMenu* menu, CPoint screen)
{
    if (!menu)
        return 0;
    // Brings the items up to date before the menu is shown.
    OnInitMenuPopup(menu, 0, false);
    return TrackSkinMenu(menu, screen, this);
}

CSkinChildDialog::CSkinChildDialog(UINT templateId, wxWindow* parent, CSize size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(size.cx, size.cy), wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
      m_templateId(templateId)
{
    ApplyColours();
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ArrangeLayout();
        ev.Skip();
    });
    SkinStore().AddListener(this);
}

CSkinChildDialog::~CSkinChildDialog()
{
    // Pairs with AddListener in the constructor, so the store does not keep a pointer to a
    // destroyed panel.
    SkinStore().RemoveListener(this);
}

void CSkinChildDialog::ApplyColours()
{
    // Static texts draw on the panel, so the panel's colour is theirs.
    SetBackgroundColour(ToWx(GetDialogBkColor()));
    Refresh();
}

void CSkinChildDialog::OnSkinReloaded()
{
    ApplyColours();
}

void CSkinChildDialog::OnInitMenuPopup(CMenu* menu, UINT, bool)
{
    SkinMenuPainter().Prepare(menu);
}
