/*
 * Lets the user choose a rectangle on a frozen screen while an info box shows the colour under the
 * mouse. Begin resets the tracker and the readout and freezes the screen; presses, drags and
 * releases then go to the tracker, and DrawOver draws its rectangle. Finish hands the board's
 * input either the cut pixels or a cancellation. The readout is kept twice, in the box's text and
 * in a process-wide string used to skip equal colours, so both have to change together.
 */
#include "DlgSrcSel.h"

#include <wx/arrstr.h>
#include <wx/dc.h>
#include <wx/dcbuffer.h>
#include <wx/display.h>

#include "WBCanvasWnd.h"
#include "WBImages.h"

namespace {
// The readout shown last, one per process.
std::wstring& LastReadout()
{
    static std::wstring last;
    return last;
}

std::wstring Numbers(int r, int g, int b)
{
    return std::to_wstring(r) + L", " + std::to_wstring(g) + L", " + std::to_wstring(b);
}
}  // namespace

CEditTip::CEditTip(wxWindow* parent)
    : wxWindow(parent, IDC_INFO, wxPoint(10, 10), wxSize(235, 147), wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_background(WBPicture(9023))
{
    (void)m_flag;
    // OnPaint fills the whole box through a buffer, so the toolkit must not erase the background
    // first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CEditTip::OnPaint, this);
    Bind(wxEVT_MOTION, [this](wxMouseEvent& ev) {
        JumpAside();
        ev.Skip();
    });
}

void CEditTip::ChangeValue(const wxString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    Refresh(false);
}

void CEditTip::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    dc.SetBackground(wxBrush(wxColour(235, 242, 252)));
    dc.Clear();
    // From the top-left corner, not stretched.
    if (m_background.IsOk())
        dc.DrawBitmap(m_background, 0, 0, false);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetFont(wxFont(wxFontInfo(12).FaceName("Tahoma")));
    dc.SetTextForeground(wxColour(71, 141, 226));
    // The caption shares the top of the box with the text, which starts at y 0. InfoText therefore
    // begins with three line breaks, which put its first visible line three line heights down.
    dc.DrawText(L"抓图向导", 40, 5);
    dc.SetFont(GetFont());
    dc.SetTextForeground(*wxBLACK);
    wxCoord lineHeight = 0;
    // One Chinese character gives the step for the lines, so empty lines take the same height as
    // full ones.
    dc.GetTextExtent(L"国", nullptr, &lineHeight);
    int y = 0;
    // The '\0' turns off wxSplit's escape character, so a backslash in the text would stay as it
    // is.
    for (const wxString& line : wxSplit(m_text, '\n', '\0')) {
        if (y >= client.y)
            break;
        dc.DrawText(line, 2, y);
        y += lineHeight;
    }
}

void CEditTip::JumpAside()
{
    const wxRect desk = wxDisplay(0u).GetGeometry();
    const wxRect r = GetRect();
    // The left edge decides the side: on a desktop 1920 wide, a box 235 wide at x 10 goes to 1920
    // - 10 - 235 = 1675, and from there back to 10.
    const int x = r.x < desk.width / 2 ? desk.width - 10 - r.width : 10;
    Move(x, 10);
}

CDlgSrcSel::CDlgSrcSel(CWBCanvasWnd& board) : m_board(board)
{
    m_info = new CEditTip(this);
    Bind(wxEVT_LEFT_DOWN, &CDlgSrcSel::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &CDlgSrcSel::OnMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &CDlgSrcSel::OnMouse, this);
    Bind(wxEVT_RIGHT_DOWN, &CDlgSrcSel::OnMouse, this);
    Bind(wxEVT_MOTION, &CDlgSrcSel::OnMouse, this);
    Bind(wxEVT_CHAR_HOOK, &CDlgSrcSel::OnKey, this);
    SetCursor(wxCursor(wxCURSOR_CROSS));
    Hide();
}

std::wstring CDlgSrcSel::InfoText(int r, int g, int b)
{
    return L"\n\n\n ●当前像素RGB (" + Numbers(r, g, b) +
           L")\n ●按下鼠标左键不放选择截取范围\n ●用鼠标左键调整截取范围的大小和位置\n "
           L"●在截取范围内双击鼠标左键截取图片\n ●按‘Esc’键或鼠标右键退出";
}

void CDlgSrcSel::Begin()
{
    // The low six style bits are set except resizeOutside. The empty rectangle matters too, as it
    // makes the next left press start a new rubber band.
    m_tracker = CRectTracker({}, ~static_cast<unsigned>(CRectTracker::resizeOutside) & 0x3F);
    m_info->SetSize(10, 10, 235, 147);
    m_info->Show();
    FreezeScreen();
    m_info->ChangeValue(InfoText(0, 0, 0));
    // Has to match the zeros just put in the box; with an old value left here, a first pixel of
    // that colour would count as unchanged and the box would go on showing zeros.
    LastReadout() = Numbers(0, 0, 0);
    SetFocus();
}

void CDlgSrcSel::DrawOver(wxDC& dc)
{
    // A drag to the left or upwards leaves the edges swapped, so the drawing works on a normalized
    // copy.
    const WBRect r = m_tracker.m_rect.Normalized();
    if (r.IsEmpty())
        return;
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(*wxBLACK, 1));
    dc.DrawRectangle(r.left, r.top, r.Width(), r.Height());
    if (m_tracker.HasHandles()) {
        dc.SetBrush(*wxBLACK_BRUSH);
        for (int h = CRectTracker::hitTopLeft; h <= CRectTracker::hitLeft; ++h) {
            const WBRect hr = m_tracker.HandleRect(h);
            dc.DrawRectangle(hr.left, hr.top, hr.Width(), hr.Height());
        }
    }
}

void CDlgSrcSel::UpdateReadout(wxPoint p)
{
    const wxImage& s = Screen();
    // wxImage needs coordinates inside the picture, so a point outside it leaves the last readout
    // standing.
    if (!s.IsOk() || p.x < 0 || p.y < 0 || p.x >= s.GetWidth() || p.y >= s.GetHeight())
        return;
    const std::wstring now = Numbers(s.GetRed(p.x, p.y), s.GetGreen(p.x, p.y), s.GetBlue(p.x, p.y));
    if (now == LastReadout())
        return;
    // Only the numbers inside the brackets of the first line change.
    std::wstring text = m_info->GetValue().ToStdWstring();
    const auto open = text.find(L"RGB (");
    const auto close = open == std::wstring::npos ? open : text.find(L')', open);
    // A missing "RGB (" makes close npos as well, so this one test covers both searches.
    if (close == std::wstring::npos)
        return;
    // The 5 is the length of "RGB (". In "RGB (0, 0, 0)" the replaced part starts after the
    // bracket and is 7 characters long.
    text.replace(open + 5, close - open - 5, now);
    m_info->ChangeValue(text);
    LastReadout() = now;
}

void CDlgSrcSel::Finish(bool cancelled)
{
    // The mouse is given back before the board hears of the result. There may be no capture at
    // this point, for instance on Escape without a drag.
    if (HasCapture())
        ReleaseMouse();
    CWBBitmap captured;
    if (!cancelled) {
        const WBRect r = m_tracker.m_rect.Normalized();
        // Reached from a double click inside a rectangle that is not empty, so there are pixels to
        // cut; a cancellation passes on an empty bitmap.
        captured = ImageToBitmap(Part(wxRect(r.left, r.top, r.Width(), r.Height())));
    }
    m_board.Input().OnCaptureDone(cancelled, std::move(captured));
}

void CDlgSrcSel::OnMouse(wxMouseEvent& ev)
{
    const wxPoint p = ev.GetPosition();
    const WBPoint wp{p.x, p.y};
    const wxEventType t = ev.GetEventType();
    if (t == wxEVT_RIGHT_DOWN)
        return Finish(true);
    // wx sends this in place of the second press of a pair, so the first press has already been
    // through the branch below. The info box goes whether or not the click ends the selection.
    if (t == wxEVT_LEFT_DCLICK) {
        const WBRect r = m_tracker.m_rect.Normalized();
        m_info->Hide();
        if (!r.IsEmpty() && r.Contains(wp))
            Finish(false);
        return;
    }
    if (t == wxEVT_LEFT_DOWN) {
        // Without a rectangle the press starts one with the style set here; later presses go to
        // the handles or the inside, and one that the tracker turns down takes no capture.
        if (m_tracker.m_rect.Normalized().IsEmpty()) {
            m_tracker.m_style = CRectTracker::solidLine | CRectTracker::resizeOutside;
            m_tracker.BeginRubberBand(wp);
        } else if (!m_tracker.Press(wp, true)) {
            return;
        }
        // With the capture, moves and the release still arrive when the mouse leaves the window
        // during a drag.
        CaptureMouse();
        Refresh(false);
        return;
    }
    if (t == wxEVT_LEFT_UP) {
        WBRect r;
        m_tracker.Release(wp, r);
        // A release can follow a press that took no capture, and ReleaseMouse without one is an
        // error in wx.
        if (HasCapture())
            ReleaseMouse();
        Refresh(false);
        return;
    }
    // A move.
    if (m_info->IsShown() && m_info->GetRect().Contains(p))
        m_info->JumpAside();
    if (ev.LeftIsDown() && m_tracker.Tracking()) {
        m_tracker.Drag(wp);
        Refresh(false);
    }
    UpdateReadout(p);
}

void CDlgSrcSel::OnKey(wxKeyEvent& ev)
{
    if (ev.GetKeyCode() == WXK_ESCAPE)
        Finish(true);
    else
        ev.Skip();
}
