/*
 * Puts a drawing canvas over a screen picture inside a frame, with a tool bar that acts straight
 * on the canvas. Create builds the canvas first, because the tool bar takes a reference to it,
 * then sets the starting tool, width and colour. Closing runs through the host: a key only
 * notifies it, and Release takes the windows down.
 */
#include "DlgLocalWB.h"

#include "DlgColorBar.h"
#include "WBImages.h"
#include "WBToolBar.h"
#include "uibase/ButtonST.h"
#include "whiteboard/WBBarTables.h"

namespace {

struct Extra {
    int control;
    const wchar_t* tip;
    int icon;
};
const Extra kExtras[] = {
    {227, L"指示器", 10},
    {244, L"全部删除", 11},
    {249, nullptr, 13},
    {1622, nullptr, 16},
};

// Five columns, three rows; row 1 runs from column 4 back to 0.
const int kGrid[3][5] = {
    {1621, 1617, 1620, 221, 1618},
    {244, 219, 215, 1604, 1611},
    {227, 1619, 249, 1622, 0},
};

}  // namespace

CDlgLocalWBToolBar::CDlgLocalWBToolBar(wxWindow* parent, CWBCanvasWnd& board)
    : CWBToolButtons(parent, wxSize(164, 100), board)
{
    // The annotation bar's own icon order.
    const std::map<int, int> icons = {{1621, 0}, {1617, 1}, {1620, 2}, {1611, 3}, {1618, 4},
                                      {1604, 5}, {221, 6},  {215, 7},  {219, 8},  {1619, 9}};
    // at() throws for a control without an entry in icons, so a tool added to WBToolButtons needs
    // one here as well.
    for (const WBToolButton& t : WBToolButtons())
        AddButton(t.control, t.tip, icons.at(t.control));
    for (const Extra& e : kExtras)
        AddButton(e.control, e.tip, e.icon);
    m_buttons[1617]->SetCheck(true);
    // The grid is passed flat, row by row: index 7 is row 1, column 2, control 215.
    PlaceButtons(&kGrid[0][0], 3, 5);
}

void CDlgLocalWBToolBar::PressButton(int control)
{
    switch (control) {
    case 227:
        m_pointerShown = !m_pointerShown;
        m_board.Input().ShowPointer(m_pointerShown);
        return;
    case 244:
        m_board.Engine().ClearPage();
        return;
    case 249: {
        WBColor color = m_board.Engine().Color();
        if (ChooseBoardFont(this, m_font, color))
            m_board.SetFont(color, m_font);
        return;
    }
    case 1622: {
        const int w = ChooseLineWidth(this, m_penWidth);
        // 0 means no width was chosen, and the old one stays.
        if (w) {
            m_penWidth = w;
            m_board.Engine().SetPenWidth(w);
        }
        return;
    }
    default:
        SelectTool(control);
    }
}

CDlgLocalWB::CDlgLocalWB(IDlgLocalWBNotify& notify) : m_notify(notify) {}

CDlgLocalWB::~CDlgLocalWB() = default;

bool CDlgLocalWB::Create(wxWindow* parent, int x, int y, int cx, int cy, wxImage& screen)
{
    if (!wxFrame::Create(parent, IDD, L"桌面注释窗口", wxPoint(x, y), wxSize(std::max(1, cx), std::max(1, cy)),
                         wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR))
        return false;
    m_canvas = new CLocalCanvas();
    CWBBitmap background = ImageToBitmap(screen);
    // The caller's image is emptied once converted, so it is gone even if creating the canvas then
    // fails.
    screen = wxImage();
    if (!m_canvas->Create(this, wxPoint(0, 0), wxSize(std::max(1, cx), std::max(1, cy)), 0, cx, cy,
                          std::move(background)))
        return false;
    m_toolBar = new CDlgLocalWBToolBar(this, *m_canvas);
    Bind(wxEVT_CHAR_HOOK, &CDlgLocalWB::OnCharHook, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        if (m_canvas)
            m_canvas->SetSize(GetClientSize());
    });
    MoveWindow(x, y, cx, cy);
    m_toolBar->SelectTool(1611);
    // The same 9 that the tool bar's m_penWidth starts with, so the width dialog is first given
    // the width in use.
    m_canvas->Engine().SetPenWidth(9);
    m_canvas->SetColor(0x0000FF);
    return true;
}

void CDlgLocalWB::OnCharHook(wxKeyEvent& ev)
{
    const int code = ev.GetKeyCode();
    if (code == WXK_ESCAPE || code == WXK_RETURN || code == WXK_NUMPAD_ENTER) {
        m_notify.OnLocalWBClose();
        return;
    }
    ev.Skip();
}

void CDlgLocalWB::MoveWindow(int x, int y, int cx, int cy)
{
    // A size of -1 means "unspecified" to wxWidgets, so anything below 1 is raised: cx = -1
    // becomes 1.
    SetSize(x, y, std::max(1, cx), std::max(1, cy));
    Show();
    Raise();
}

void CDlgLocalWB::ShowScrollBar(bool show)
{
    if (m_canvas)
        m_canvas->ShowScrollBars(show);
}

wxWindow* CDlgLocalWB::GetToolBarHwnd()
{
    return m_toolBar;
}

wxWindow* CDlgLocalWB::GetWBHwnd()
{
    return m_canvas ? m_canvas->ColorBar() : nullptr;
}

void CDlgLocalWB::Release()
{
    // A second call must not destroy the windows twice.
    if (m_released)
        return;
    m_released = true;
    if (m_canvas)
        m_canvas->CloseBoard();
    if (m_toolBar)
        m_toolBar->Destroy();
    // wxWidgets deletes a frame later, not inside Destroy, so a size event can still come; the
    // null canvas makes that handler and ShowScrollBar do nothing.
    m_toolBar = nullptr;
    m_canvas = nullptr;
    Destroy();
}
