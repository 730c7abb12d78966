/*
 * Arranges the board, its bars and three buttons in one panel and passes calls between the host
 * and the board. The canvas makes the bars as its own children; LayoutBoard moves them under this
 * panel and places the parts again after a resize, a change of mode or a panel toggle. Calls from
 * the board go through CDlgWB to the manager and, for data and drawing permission, on to the host.
 * Release ends it: it leaves the layout, closes the board and then destroys the panel.
 */
#include "DlgWBMgr.h"

#include <wx/display.h>

#include "DlgColorBar.h"
#include "DlgPageBar.h"
#include "DlgPageTree.h"
#include "WBToolBar.h"
#include "uibase/ButtonST.h"

// The number is given out at run time, so a handler has to be bound through this variable.
const int wxEVT_WB_FULLSCREEN = wxNewEventType();

void CDlgWB::SendWBData(const std::uint8_t* data, std::size_t length)
{
    m_manager.Notify().SendWBData(reinterpret_cast<const char*>(data), static_cast<int>(length));
}

bool CDlgWB::CanDraw()
{
    return m_manager.Notify().CanDraw();
}

bool CDlgWB::IsToolBarShown()
{
    return m_manager.PanelVisible();
}

void CDlgWB::ToggleToolBar()
{
    m_manager.TogglePanel();
}

CDlgWBMgr::CDlgWBMgr(IDlgWBNotify& notify) : m_notify(notify) {}

CDlgWBMgr::~CDlgWBMgr() = default;

bool CDlgWBMgr::Create(wxWindow* parent)
{
    if (!wxPanel::Create(parent, IDD, wxDefaultPosition, wxSize(560, 420), wxTAB_TRAVERSAL | wxCLIP_CHILDREN))
        return false;
    Hide();
    m_board = new CDlgWB(*this);
    // The page is as wide as the first display and 1.45 times as high: a width of 1920 gives 1920
    // by 2784.
    const int screenWidth = wxDisplay(0u).GetGeometry().width;
    if (!m_board->Create(this, wxDefaultPosition, wxSize(300, 200), 0, screenWidth,
                         static_cast<int>(screenWidth * 1.45), {}))
        return false;
    auto button = [&](int id, const wchar_t* text, const wxImage& icon) {
        auto* b = new CButtonST(this, static_cast<UINT>(id), text, CRect(0, 0, 50, 20));
        b->SetIcon(icon);
        b->OffsetColor(CButtonST::BTNST_COLOR_BK_IN, 30, true);
        return b;
    };
    m_toolButton = button(IDC_TOOL, L"工具", m_board->Images().Icon16(0));
    m_docButton = button(IDC_DOC, L"文档", m_board->Images().Icon16(1));
    m_fullScreenButton = button(IDC_FULLSCREEN, L"", m_board->Images().Icon28(20));
    m_fullScreenButton->CreateToolTip(L"全屏", 100);
    m_toolButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetPanelMode(0); });
    m_docButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetPanelMode(1); });
    m_fullScreenButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFullScreenButton(); });
    // The wheel over any of the window's parts scrolls the board first.
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& ev) {
        if (m_board)
            m_board->HandleWheel(ev.GetWheelRotation() < 0);
    });
    // Bound after the board and the buttons exist, because LayoutBoard uses the buttons without a
    // test.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        LayoutBoard();
    });
    m_panelMode = 0;
    LayoutBoard();
    return true;
}

void CDlgWBMgr::LayoutBoard()
{
    if (!m_board)
        return;
    const wxSize c = GetClientSize();
    const int L = 0, T = 0, R = c.x, B = c.y;
    m_toolButton->SetSize(L, T, 50, 20);
    m_docButton->SetSize(L + 50, T, 50, 20);
    // What remains between the buttons (20) and the lower bars (45): a height of 420 leaves 355.
    // Below 65 the limit keeps it at 0.
    const int panelH = std::max(0, (B - 45) - (T + 20));
    if (wxWindow* bar = m_board->ToolBar()) {
        // The bar starts as a child of the canvas and has to sit beside it, so the first layout
        // moves it here; later layouts find the parent right and skip the move.
        if (bar->GetParent() != this)
            bar->Reparent(this);
        bar->SetSize(L, T + 20, 101, panelH);
        // Mode 0 shows the tool bar and mode 1 the page tree, in the same place; with the panel
        // switched off both are hidden.
        bar->Show(m_panelMode == 0 && m_panelVisible);
    }
    if (wxWindow* tree = m_board->PageTree()) {
        if (tree->GetParent() != this)
            tree->Reparent(this);
        tree->SetSize(L, T + 20, 100, panelH);
        tree->Show(m_panelMode == 1 && m_panelVisible);
    }
    if (wxWindow* colors = m_board->ColorBar()) {
        if (colors->GetParent() != this)
            colors->Reparent(this);
        colors->SetSize(L, B - 45, 160, 45);
        colors->Show();
    }
    if (wxWindow* pages = m_board->PageBar()) {
        if (pages->GetParent() != this)
            pages->Reparent(this);
        pages->SetSize(L + 160, B - 45, 290, 45);
        pages->Show();
    }
    if (m_fullScreenButton)
        m_fullScreenButton->SetSize(R - 35, B - 35, 30, 30);
    // With the side panel shown, a client area of 560 by 420 gives the board x 101, width 459 and
    // height 375; without the panel the board starts at the left edge.
    const int x = m_panelVisible ? L + 101 : L;
    m_board->SetSize(x, T, std::max(0, R - x), std::max(0, (B - 45) - T));
    m_board->Show();
}

void CDlgWBMgr::SetPanelMode(int mode)
{
    m_panelMode = mode;
    LayoutBoard();
}

void CDlgWBMgr::TogglePanel()
{
    m_panelVisible = !m_panelVisible;
    LayoutBoard();
}

void CDlgWBMgr::OnFullScreenButton()
{
    if (wxWindow* parent = GetParent()) {
        auto* ev = new wxCommandEvent(wxEventTypeTag<wxCommandEvent>(wxEVT_WB_FULLSCREEN), kWBFullScreenId);
        ev->SetEventObject(this);
        // The queue takes over the event and delivers it later from the event loop, so the parent
        // handles it after m_fullScreen has changed below.
        wxQueueEvent(parent, ev);
    }
    CTMWndChild::OnSetFullScrn();
    m_fullScreen = !m_fullScreen;
    // The tip names what the next press will do, so it changes along with the flag.
    m_fullScreenButton->CreateToolTip(m_fullScreen ? L"停止全屏" : L"全屏", 100);
}

void CDlgWBMgr::OnResizedWnd(int cx, int cy, bool visible)
{
    CTMWndChild::OnResizedWnd(cx, cy, visible);
    SetSize(0, 0, cx, cy);
    Show(visible);
    // SetSize with an unchanged size need not send a size event, so the layout is run here
    // directly.
    LayoutBoard();
}

void CDlgWBMgr::OnWBData(const char* data, int length)
{
    // Null or empty data is dropped here, as is data that comes before Create or after Release.
    if (m_board && data && length > 0)
        m_board->Engine().OnWBData(reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length));
}

void CDlgWBMgr::PreTranslateKey(wxKeyEvent& event)
{
    // Key-down events alone reach the board, and its answer is not used, so the event's further
    // handling is left to the caller.
    if (m_board && event.GetEventType() == wxEVT_KEY_DOWN)
        m_board->HandleKey(event.GetKeyCode());
}

void CDlgWBMgr::LockBoard(bool lock)
{
    if (m_board)
        m_board->Engine().Lock(lock);
}

void CDlgWBMgr::OpenDocument(const std::wstring& path, const std::wstring& type, const std::wstring& title)
{
    if (m_board)
        m_board->Engine().OpenDocument(path, type, title);
}

void CDlgWBMgr::Release()
{
    if (m_released)
        return;
    // Set before LeaveTemplet, so that a call coming back through ReleaseConnections returns at
    // once.
    m_released = true;
    LeaveTemplet();
    if (m_board) {
        // Closed while the CDlgWB object is still whole: once the canvas's own destructor runs,
        // virtual calls no longer reach the overrides in CDlgWB.
        m_board->CloseBoard();
        m_board->Destroy();
        m_board = nullptr;
    }
    // The destructor is private, so the panel has to live on the heap and end through Destroy; the
    // pointer must not be used after this call.
    Destroy();
}
