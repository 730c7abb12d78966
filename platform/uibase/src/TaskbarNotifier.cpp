/*
 * Shows a pop-up notice that rises from the bottom right corner of the screen's work area, stays
 * and sinks again. Show starts m_motion and the timer; each tick runs Step, which advances the
 * motion and lets Place fit the window to the visible height, or hides it once the motion has
 * ended. Mouse events feed hovering and dismissal into the same motion, and m_now gives the time
 * for all of it. Create must have succeeded before Show has any effect.
 */
#include "uibase/TaskbarNotifier.h"

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/display.h>

#include "base/Clock.h"

namespace {

constexpr int kPlainWidth = 200;
constexpr int kPlainHeight = 110;
constexpr int kTickMs = 15;

// The base library's clock (test clock aware), unwrapped: a notice shown
// across its wrap at 2^32 ms still moves forward.
std::function<std::int64_t()> BaseClock()
{
    return [last = GetTimestamp(), total = std::int64_t(0)]() mutable {
        const std::uint32_t now = GetTimestamp();
        // A step back (a test clock installed after the notifier) is no move.
        const std::uint32_t step = now - last;
        if (step < 0x80000000u)
            total += step;
        last = now;
        return total;
    };
}

// Lines of text that fit width: broken at the last blank when there is one
// on the line (Latin text), else before the character that does not fit.
std::vector<wxString> BreakLines(wxDC& dc, const wxString& text, int width)
{
    // Widths are measured with the font selected in dc, so the caller must set it first. A newline
    // stores the line even when it is empty, which keeps blank lines inside the text; an empty
    // last line is dropped.
    std::vector<wxString> lines;
    wxString line;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const wxUniChar ch = *it;
        if (ch == '\n') {
            lines.push_back(line);
            line.clear();
            continue;
        }
        wxString next = line + ch;
        // A line takes its first character however wide it is, so a narrow width cannot produce
        // empty lines without end.
        if (!line.empty() && dc.GetTextExtent(next).x > width) {
            const int blank = line.Find(' ', true);
            // If "ab cd" is full and "e" comes next, "ab" is stored and "cde" carries on. When the
            // character that does not fit is itself a blank, the whole line is stored and the
            // blank dropped.
            if (blank > 0 && ch != ' ') {
                lines.push_back(line.Left(static_cast<size_t>(blank)));
                line = line.Mid(static_cast<size_t>(blank) + 1) + ch;
            } else {
                lines.push_back(line);
                line = ch == ' ' ? wxString() : wxString(ch);
            }
            continue;
        }
        line = next;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

}  // namespace

CTaskbarNotifier::CTaskbarNotifier() : m_now(BaseClock()) {}

CTaskbarNotifier::~CTaskbarNotifier()
{
    m_timer.Stop();
}

bool CTaskbarNotifier::Create(wxWindow* parent)
{
    if (m_created)
        return true;
    // OnPaint covers the whole window itself, and wxAutoBufferedPaintDC requires this style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxFrame::Create(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(kPlainWidth, kPlainHeight),
                         wxFRAME_SHAPED | wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW))
        return false;
    m_created = true;
    m_timer.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Step(); });
    Bind(wxEVT_PAINT, &CTaskbarNotifier::OnPaint, this);
    Bind(wxEVT_MOVE, &CTaskbarNotifier::OnMove, this);
    for (auto type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW})
        Bind(type, &CTaskbarNotifier::OnMouse, this);
    return true;
}

bool CTaskbarNotifier::SetSkin(const std::wstring& bitmapFile, int red, int green, int blue)
{
    m_transparent = RGB(red, green, blue);
    // Cleared first, so that after a failed load Place does not cut the window to the previous
    // picture's shape.
    m_hasShape = false;
    if (!m_skin.SetBitmap(bitmapFile))
        return false;
    const wxImage& img = m_skin.GetBitmap()->Image();
    // The shape is the picture less its transparent pixels, built row by row
    // from runs so that it does not need a native bitmap.
    wxRegion shape;
    const unsigned char* rgb = img.GetData();
    const int w = img.GetWidth();
    for (int y = 0; y < img.GetHeight(); ++y) {
        int x = 0;
        // In a row of 10 pixels where 0 to 2 and 8 to 9 are transparent, start is 3 and x stops at
        // 8, adding a strip 5 wide. A row that ends in transparent pixels leaves x equal to start
        // and adds nothing more.
        while (x < w) {
            auto keep = [&](int px) {
                const unsigned char* p = rgb + 3 * (static_cast<std::size_t>(y) * w + px);
                return !(p[0] == red && p[1] == green && p[2] == blue);
            };
            while (x < w && !keep(x))
                ++x;
            const int start = x;
            while (x < w && keep(x))
                ++x;
            if (x > start)
                shape.Union(start, y, x - start, 1);
        }
    }
    m_fullShape = shape;
    m_hasShape = true;
    // Without a rectangle from SetTextRect the text may use the whole picture.
    if (!m_textRectSet)
        m_textRect = CRect(0, 0, m_skin.Width(), m_skin.Height());
    return true;
}

void CTaskbarNotifier::SetTextFont(const std::wstring& face, int size, int normalStyle, int hoverStyle)
{
    m_face = face;
    m_size = size;
    m_normalStyle = normalStyle;
    m_hoverStyle = hoverStyle;
    if (m_created)
        Refresh(false);
}

void CTaskbarNotifier::SetTextColor(COLORREF normal, COLORREF hover)
{
    m_normalColour = normal;
    m_hoverColour = hover;
}

void CTaskbarNotifier::SetTextRect(const CRect& rect)
{
    m_textRect = rect;
    // From now on neither SetSkin nor Show replaces the rectangle with a default.
    m_textRectSet = true;
}

void CTaskbarNotifier::SetTitle(const wxString& title)
{
    m_title = title.ToStdWstring();
    if (m_created) {
        wxFrame::SetTitle(title);
        Refresh(false);
    }
}

void CTaskbarNotifier::SetErpInfo(std::uint32_t fromUid, const std::wstring& payload)
{
    m_erp.fromUid = fromUid;
    m_erp.payload = payload;
}

CSize CTaskbarNotifier::GetFullSize() const
{
    return m_skin.IsLoaded() ? m_skin.Size() : CSize(kPlainWidth, kPlainHeight);
}

wxFont CTaskbarNotifier::TextFont(bool hover) const
{
    const int style = hover ? m_hoverStyle : m_normalStyle;
    CFontSpec spec;
    spec.face = m_face;
    // Tenths of a point at 96 pixels an inch.
    spec.pixelHeight = m_size > 0 ? (m_size * 96 + 360) / 720 : 12;
    spec.weight = (style & TN_TEXT_BOLD) ? 700 : 400;
    spec.italic = (style & TN_TEXT_ITALIC) != 0;
    spec.underline = (style & TN_TEXT_UNDERLINE) != 0;
    return MakeFont(spec);
}

void CTaskbarNotifier::Show(const std::wstring& text, int appearTime, int appearStep, int timeToStay, int disappearStep,
                            int flag)
{
    if (!m_created)
        return;
    m_text = text;
    // The default rectangle starts at 28 to leave room for the title that OnPaint draws at height
    // 8.
    if (!m_textRectSet && !m_skin.IsLoaded())
        m_textRect = CRect(8, 28, kPlainWidth - 8, kPlainHeight - 8);
    CNotifierTiming timing;
    timing.appearTime = appearTime;
    timing.appearStep = appearStep;
    timing.timeToStay = timeToStay;
    timing.disappearStep = disappearStep;
    timing.slide = flag != 0;
    m_motion.Start(timing, m_now(), GetFullSize().cy);
    // Forgets the height of an earlier notice, so that Place does not return early when the new
    // one starts at the same height.
    m_shownHeight = -1;
    // The first step is taken at once rather than a tick later. If it already ends the motion, the
    // window is hidden and the timer below is not started; a timer still running from an earlier
    // notice is reused.
    Step();
    Refresh(false);
    if (m_motion.IsActive() && !m_timer.IsRunning())
        m_timer.Start(kTickMs);
}

void CTaskbarNotifier::HideNow()
{
    m_timer.Stop();
    m_motion = CNotifierMotion();
    m_shownHeight = -1;
    // The base class is named because this class's own Show, with other parameters, hides it.
    if (m_created)
        wxFrame::Show(false);
}

void CTaskbarNotifier::Step()
{
    m_motion.Advance(m_now());
    if (!m_motion.IsActive()) {
        HideNow();
        return;
    }
    Place();
}

void CTaskbarNotifier::Place()
{
    const int visible = m_motion.VisibleHeight();
    // Ticks that do not change the height, as while the notice stays up, cost no move and no
    // repaint.
    if (visible == m_shownHeight)
        return;
    m_shownHeight = visible;
    // The window is hidden here but the timer runs on, since the motion is still active.
    if (visible <= 0) {
        wxFrame::Show(false);
        return;
    }
    const CSize full = GetFullSize();
    // The pop-up uses the parent's display, or the first one if that cannot be determined.
    int n = wxDisplay::GetFromWindow(GetParent() ? GetParent() : this);
    if (n == wxNOT_FOUND)
        n = 0;
    // GetRight and GetBottom are the last pixels inside the area, hence the + 1 below. For an area
    // of 1920 by 1040 at the origin, a 200 wide pop-up with 40 pixels visible goes to 1720, 1000.
    const wxRect area = wxDisplay(static_cast<unsigned>(n)).GetClientArea();
    // The top of the pop-up comes out first, as if it rose from behind the
    // task bar.
    m_placedAt = wxPoint(area.GetRight() + 1 - full.cx, area.GetBottom() + 1 - visible);
    // Each new placement gets its own three corrections in OnMove.
    m_replaced = 0;
    SetSize(m_placedAt.x, m_placedAt.y, full.cx, visible);
    if (m_hasShape) {
        // Works on a copy cut to the visible rows; m_fullShape must stay whole for the next
        // height.
        wxRegion part(m_fullShape);
        part.Intersect(0, 0, full.cx, visible);
        SetShape(part);
    }
    if (!IsShown())
        ShowWithoutActivating();
    Raise();
    Refresh(false);
}

// A window manager may place a newly mapped window by its own rule (an
// empty screen's top left) whatever position was asked: the pop-up goes back
// to its corner, a few times at most so as never to fight a manager that
// insists.
void CTaskbarNotifier::OnMove(wxMoveEvent& ev)
{
    ev.Skip();
    if (!IsShown() || m_placedAt == wxDefaultPosition || m_replaced >= 3)
        return;
    if (GetScreenPosition() == m_placedAt)
        return;
    ++m_replaced;
    const wxSize size = GetSize();
    // Deferred until the current move has been handled. By then the window may have been hidden or
    // put right, so both conditions are tested again.
    CallAfter([this, size] {
        if (IsShown() && GetScreenPosition() != m_placedAt)
            SetSize(m_placedAt.x, m_placedAt.y, size.x, size.y);
    });
}

void CTaskbarNotifier::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // Drawing always uses the full size from the top; the window's own height cuts off the part
    // that has not come out yet.
    const CSize full = GetFullSize();
    if (m_skin.IsLoaded()) {
        m_skin.drawOnDcN(dc);
    } else {
        dc.SetPen(wxPen(ToWx(GetSysColour(SysColour::ButtonShadow))));
        dc.SetBrush(wxBrush(ToWx(GetSysColour(SysColour::InfoBack))));
        dc.DrawRectangle(0, 0, full.cx, full.cy);
    }
    if (!m_title.empty()) {
        CFontSpec spec;
        spec.face = m_face;
        spec.pixelHeight = 12;
        spec.weight = 700;
        dc.SetFont(MakeFont(spec));
        dc.SetTextForeground(ToWx(m_normalColour));
        dc.DrawText(m_title, m_textRect.left > 0 ? m_textRect.left : 8, 8);
    }
    if (m_text.empty() || m_textRect.IsRectEmpty())
        return;
    // The font has to be selected before BreakLines and GetCharHeight measure with it.
    dc.SetFont(TextFont(m_hoverText));
    dc.SetTextForeground(ToWx(m_hoverText ? m_hoverColour : m_normalColour));
    dc.SetClippingRegion(m_textRect.left, m_textRect.top, m_textRect.Width(), m_textRect.Height());
    const std::vector<wxString> lines = BreakLines(dc, m_text, m_textRect.Width());
    const int lineH = dc.GetCharHeight();
    // Centres the block of lines: with top 28, height 74 and two lines of 16, y is 49. Six lines
    // would start at 17, above the rectangle, so they begin at its top and the clipping region
    // cuts the end.
    int y = m_textRect.top + (m_textRect.Height() - lineH * static_cast<int>(lines.size())) / 2;
    if (y < m_textRect.top)
        y = m_textRect.top;
    for (const wxString& line : lines) {
        const int w = dc.GetTextExtent(line).x;
        dc.DrawText(line, m_textRect.left + (m_textRect.Width() - w) / 2, y);
        y += lineH;
    }
    dc.DestroyClippingRegion();
}

void CTaskbarNotifier::OnMouse(wxMouseEvent& ev)
{
    const CPoint p(ev.GetPosition().x, ev.GetPosition().y);
    // A leave event counts as off the text whatever position it carries.
    const bool overText = ev.GetEventType() != wxEVT_LEAVE_WINDOW && m_textRect.PtInRect(p) && !m_text.empty();
    if (overText != m_hoverText) {
        m_hoverText = overText;
        SetCursor(overText ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
        Refresh(false);
    }
    if (ev.GetEventType() == wxEVT_ENTER_WINDOW || ev.GetEventType() == wxEVT_MOTION)
        m_motion.SetHover(true, m_now());
    else if (ev.GetEventType() == wxEVT_LEAVE_WINDOW)
        m_motion.SetHover(false, m_now());
    // The click handler is called only for a release over the text, but a release anywhere on the
    // pop-up dismisses it. Step then applies the dismissal without waiting for the next tick.
    if (ev.GetEventType() == wxEVT_LEFT_UP) {
        if (overText && m_onClick)
            m_onClick({m_text, m_url, m_erp});
        m_motion.Dismiss(m_now());
        Step();
    }
}
