/*
 * Lets the user mark a rectangle on a frozen picture of the screen and keeps that part in
 * m_captured. BeginSelect resets the tracker and the guide box; mouse events then drive the
 * tracker through press, drag and release, and DrawOver paints its outline and handles. Each way
 * out goes through Finish, which calls m_done with true for a cancel. The guide is a child window
 * that moves to the other side when the pointer reaches it, so it does not block the selection.
 */
#include "DlgSrcSel.h"

#include <cstdlib>
#include <cstring>

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/settings.h>

#include "SessionArt.h"

namespace {

// wxImage frees its pixel block with free, so the constant bitmap is copied into a malloc block of
// 3 bytes per pixel; handing over the array itself or memory from new would break that.
wxBitmap GuideBackground()
{
    const std::size_t bytes = static_cast<std::size_t>(CCaptureGuide::kWidth) * CCaptureGuide::kHeight * 3;
    auto* data = static_cast<unsigned char*>(std::malloc(bytes));
    std::memcpy(data, kSessionBitmap29014, bytes);
    return wxBitmap(wxImage(CCaptureGuide::kWidth, CCaptureGuide::kHeight, data));  // the image takes the block
}

// A size of 0 or less keeps the system font's own size.
wxFont Tahoma(int points)
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetFaceName(L"Tahoma");
    if (points > 0)
        font.SetPointSize(points);
    return font;
}

WBPoint ToPoint(wxPoint p)
{
    return {p.x, p.y};
}

}  // namespace

CCaptureGuide::CCaptureGuide(wxWindow* parent)
    : wxWindow(parent, IDC_GUIDE, wxPoint(10, 10), wxSize(kWidth, kHeight), wxBORDER_NONE),
      m_background(GuideBackground())
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The dialog font's size of the system the box was laid out for: the
    // longest line just fits.
    SetFont(Tahoma(8));
    Bind(wxEVT_PAINT, &CCaptureGuide::OnPaint, this);
    Bind(wxEVT_MOTION, [this](wxMouseEvent& ev) {
        JumpAside();
        ev.Skip();
    });
}

std::wstring CCaptureGuide::Instructions()
{
    return L"●按下鼠标左键不放选择截取范围\n●用鼠标左键调整截取范围的大小和位置\n"
           L"●在截取范围内双击鼠标左键截取图片\n●按‘Esc’键或鼠标右键退出";
}

void CCaptureGuide::SetText(const std::wstring& text)
{
    m_text = text;
    Refresh(false);
}

// Swaps sides by the left edge, measured on the first display. On a desktop 1920 wide, a box 200
// wide at x 10 goes to 1920 - 10 - 200 = 1710, and from there back to 10.
void CCaptureGuide::JumpAside()
{
    const wxRect desk = wxDisplay(0u).GetGeometry();
    const wxRect r = GetRect();
    Move(r.x < desk.width / 2 ? desk.width - 10 - r.width : 10, 10);
}

void CCaptureGuide::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.DrawBitmap(m_background, 0, 0);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetFont(Tahoma(12));
    dc.SetTextForeground(wxColour(71, 141, 226));
    dc.DrawText(L"抓图向导", 40, 5);
    dc.SetFont(GetFont());
    dc.SetTextForeground(*wxBLACK);
    const wxSize size = GetClientSize();
    dc.DrawLabel(m_text, wxRect(10, 31, size.x - 20, size.y - 62), wxALIGN_LEFT | wxALIGN_TOP);
}

CDlgSrcSel::CDlgSrcSel(std::function<void(bool)> done) : m_done(std::move(done))
{
    SetId(IDD);
    m_guide = new CCaptureGuide(this);
    for (const auto& t : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_MOTION})
        Bind(t, &CDlgSrcSel::OnMouse, this);
    Bind(wxEVT_CHAR_HOOK, &CDlgSrcSel::OnKey, this);
    // wxWidgets asserts when a window that captured the mouse does not handle its loss, so the
    // empty handler has to stay.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    SetCursor(wxCursor(wxCURSOR_CROSS));
    Hide();
}

void CDlgSrcSel::BeginSelect()
{
    // Starts with an empty rectangle and the low six style bits except resizeOutside; the first
    // press replaces this style.
    m_tracker = CRectTracker({}, ~static_cast<unsigned>(CRectTracker::resizeOutside) & 0x3F);
    // Undoes an earlier jump or hiding, so each selection starts with the guide at the top left.
    m_guide->SetSize(10, 10, CCaptureGuide::kWidth, CCaptureGuide::kHeight);
    m_guide->Show();
    FreezeScreen();
    m_guide->SetText(CCaptureGuide::Instructions());
    SetFocus();
}

void CDlgSrcSel::DrawOver(wxDC& dc)
{
    // A drag up or to the left leaves the corners swapped: from 300,200 to 100,50 is drawn as
    // 100,50 to 300,200.
    const WBRect r = m_tracker.m_rect.Normalized();
    if (r.IsEmpty())
        return;
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(*wxBLACK, 1));
    dc.DrawRectangle(r.left, r.top, r.Width(), r.Height());
    if (!m_tracker.HasHandles())
        return;
    dc.SetBrush(*wxBLACK_BRUSH);
    for (int h = CRectTracker::hitTopLeft; h <= CRectTracker::hitLeft; ++h) {
        const WBRect hr = m_tracker.HandleRect(h);
        dc.DrawRectangle(hr.left, hr.top, hr.Width(), hr.Height());
    }
}

// Releases the mouse before the callback runs and fills m_captured before it, so m_done can use
// the picture straight away. A cancel leaves m_captured untouched.
void CDlgSrcSel::Finish(bool cancelled)
{
    if (HasCapture())
        ReleaseMouse();
    if (!cancelled) {
        // The frame covers the whole display from its origin: its client
        // coordinates are the screen's.
        const WBRect r = m_tracker.m_rect.Normalized();
        m_captured = Part(wxRect(r.left, r.top, r.Width(), r.Height()));
    }
    if (m_done)
        m_done(cancelled);
}

void CDlgSrcSel::OnMouse(wxMouseEvent& ev)
{
    const wxPoint p = ev.GetPosition();
    const wxEventType t = ev.GetEventType();
    if (t == wxEVT_RIGHT_DOWN)
        return Finish(true);
    // A double click takes the picture only inside a non-empty selection; elsewhere it just hides
    // the guide.
    if (t == wxEVT_LEFT_DCLICK) {
        const WBRect r = m_tracker.m_rect.Normalized();
        m_guide->Hide();
        if (!r.IsEmpty() && r.Contains(ToPoint(p)))
            Finish(false);
        return;
    }
    if (t == wxEVT_LEFT_DOWN) {
        // An empty rectangle means nothing is chosen yet, so the press starts a new one. Otherwise
        // the tracker decides whether the press moves or resizes the selection; if it refuses, the
        // selection stays and the mouse is not captured.
        if (m_tracker.m_rect.Normalized().IsEmpty()) {
            m_tracker.m_style = CRectTracker::solidLine | CRectTracker::resizeOutside;
            m_tracker.BeginRubberBand(ToPoint(p));
        } else if (!m_tracker.Press(ToPoint(p), true)) {
            return;
        }
        CaptureMouse();
        Refresh(false);
        return;
    }
    if (t == wxEVT_LEFT_UP) {
        WBRect r;
        m_tracker.Release(ToPoint(p), r);
        if (HasCapture())
            ReleaseMouse();
        Refresh(false);
        return;
    }
    // While the mouse is captured, motion over the guide comes to this window and not to the
    // guide's own handler, so the guide is moved from here too.
    if (m_guide->IsShown() && m_guide->GetRect().Contains(p))
        m_guide->JumpAside();
    if (ev.LeftIsDown() && m_tracker.Tracking()) {
        m_tracker.Drag(ToPoint(p));
        Refresh(false);
    }
}

// Keys other than Esc are skipped so that they reach their normal handling.
void CDlgSrcSel::OnKey(wxKeyEvent& ev)
{
    if (ev.GetKeyCode() == WXK_ESCAPE)
        Finish(true);
    else
        ev.Skip();
}
