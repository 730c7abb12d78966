/*
 * Puts a skinned, borderless pop-up on screen and passes its mouse events to m_core, which decides
 * position, state and text. Control runs both ways: motion, leave and click go into m_core, which
 * calls back through Place, HideWindow, Redraw, GetWorkArea and GetScreenSize. OnPaint keeps no
 * copy of the title, text or hover state; it reads them from m_core each time, so a change there
 * needs only a Redraw. Create has to succeed before the window is used, and SetSkin has to supply
 * a size, since m_core does not slide out a pop-up smaller than one step.
 */
#include "shell/host/VodozadNotifier.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/log.h>
#include <wx/region.h>

#include <algorithm>
#include <vector>

namespace {

// The body wrapped into the rectangle character by character (the texts are
// Chinese, without spaces to break at); the last line that fits ends with an
// ellipsis when text is left over.
std::vector<wxString> WrapLines(wxDC& dc, const wxString& text, int width, int maxLines)
{
    // With width 100, maxLines 2 and seven characters of 30 pixels each, lines of three are
    // stored; the seventh does not fit, ends the loop and is dropped, and the second line is
    // trimmed for the ellipsis.
    std::vector<wxString> lines;
    wxString line;
    for (size_t i = 0; i < text.length(); ++i) {
        const wxString next = line + text[i];
        // The test for an empty line lets a character wider than the whole width stand alone
        // instead of storing an empty line before it.
        if (!line.empty() && dc.GetTextExtent(next).x > width) {
            lines.push_back(line);
            line = text[i];
            if (static_cast<int>(lines.size()) == maxLines)
                break;
        } else {
            line = next;
        }
    }
    if (static_cast<int>(lines.size()) < maxLines && !line.empty())
        lines.push_back(line);
    else if (static_cast<int>(lines.size()) == maxLines && !lines.empty()) {
        // Only the break above leads here. Text that ends exactly on the last allowed line is
        // stored by the branch before and gets no ellipsis.
        wxString& last = lines.back();
        while (!last.empty() && dc.GetTextExtent(last + wxString::FromUTF8("…")).x > width)
            last.RemoveLast();
        last += wxString::FromUTF8("…");
    }
    return lines;
}

}  // namespace

// The core receives this window while it is still being built, which works because its constructor
// only stores the references.
CVodozadNotifier::CVodozadNotifier(INotifierOwner& owner, IThreadLoop& loop) : m_core(loop, owner, *this) {}

CVodozadNotifier::~CVodozadNotifier() = default;

bool CVodozadNotifier::Create(wxWindow* parent)
{
    // The frame starts hidden with no size; Place gives it both. wxFRAME_SHAPED is what permits
    // SetShape later.
    if (!wxFrame::Create(parent, wxID_ANY, wxEmptyString, wxPoint(0, 0), wxSize(0, 0),
                         wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxBORDER_NONE | wxFRAME_SHAPED | wxFRAME_TOOL_WINDOW))
        return false;
    // wxAutoBufferedPaintDC requires this style, and it stops the background being erased before a
    // paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_normalFont = GetFont();
    m_hoverFont = GetFont();
    Bind(wxEVT_PAINT, &CVodozadNotifier::OnPaint, this);
    Bind(wxEVT_MOTION, &CVodozadNotifier::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &CVodozadNotifier::OnLeave, this);
    Bind(wxEVT_LEFT_UP, &CVodozadNotifier::OnLeftUp, this);
    return true;
}

bool CVodozadNotifier::SetSkin(const std::wstring& bitmapFile, int red, int green, int blue)
{
    wxImage image;
    wxLogNull quiet;  // a missing picture is the caller's to report, not a box's
    if (!image.LoadFile(wxString(bitmapFile), wxBITMAP_TYPE_ANY))
        return false;
    return SetSkin(wxBitmap(image), red, green, blue);
}

// An invalid bitmap leaves the old skin in place. A -1 in any colour part skips the shaping, so
// the window keeps the shape it had.
bool CVodozadNotifier::SetSkin(const wxBitmap& bitmap, int red, int green, int blue)
{
    if (!bitmap.IsOk())
        return false;
    m_skin = bitmap;
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    m_core.SetSkinSize(w, h);
    m_textRect = wxRect(0, 0, w, h);
    if (red != -1 && green != -1 && blue != -1) {
        // Rows are read over a width rounded down to 4 pixels; columns past
        // it fall outside the window.
        const int w4 = w / 4 * 4;
        // A skin 203 pixels wide gives w4 = 200. Widths of 1 to 3 give 0, for which no sub-image
        // can be cut.
        if (w4 > 0) {
            wxImage image = bitmap.ConvertToImage().GetSubImage(wxRect(0, 0, w4, h));
            // Pixels of exactly this colour are left out of the region, so the window has holes
            // there.
            image.SetMaskColour(static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                                static_cast<unsigned char>(blue));
            SetShape(wxRegion(wxBitmap(image)));
        }
    }
    return true;
}

// The style is a set of bits: 1 bold, 2 italic, 4 underlined, so 5 is bold and underlined.
wxFont CVodozadNotifier::MakeFont(const wxFont& base, int style)
{
    wxFont f(base);
    f.SetWeight((style & 1) ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    f.SetStyle((style & 2) ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
    f.SetUnderlined((style & 4) != 0);
    return f;
}

// The size counts tenths of a point: 90 means 9 points. If the font cannot be made, the window's
// own font is used with its own size.
void CVodozadNotifier::SetTextFont(const std::wstring& face, int size, int normalStyle, int hoverStyle)
{
    wxFont base(wxFontInfo(size / 10.0).FaceName(face));
    if (!base.IsOk())
        base = GetFont();
    m_normalFont = MakeFont(base, normalStyle);
    m_hoverFont = MakeFont(base, hoverStyle);
}

void CVodozadNotifier::SetTextColor(const wxColour& normal, const wxColour& hover)
{
    m_normalColour = normal;
    m_hoverColour = hover;
    Refresh();
}

NotifierRect CVodozadNotifier::GetWorkArea()
{
    const wxRect r = wxDisplay(0u).GetClientArea();
    return NotifierRect{r.x, r.y, r.x + r.width, r.y + r.height};
}

void CVodozadNotifier::GetScreenSize(int& width, int& height)
{
    const wxRect r = wxDisplay(0u).GetGeometry();
    width = r.width;
    height = r.height;
}

void CVodozadNotifier::Place(int x, int y, int width, int height)
{
    // The core's Hide passes zeros: the window then moves but keeps its size and is not shown.
    if (width <= 0 || height <= 0) {
        Move(x, y);
        return;
    }
    SetSize(x, y, width, height);
    // The first Place of a slide shows the window, without taking the keyboard focus from what the
    // user is doing.
    if (width > 0 && height > 0 && !IsShown())
        ShowWithoutActivating();
}

void CVodozadNotifier::HideWindow() { wxFrame::Hide(); }

void CVodozadNotifier::Redraw() { Refresh(); }

void CVodozadNotifier::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    if (m_skin.IsOk())
        dc.DrawBitmap(m_skin, 0, 0);
    dc.SetBackgroundMode(wxTRANSPARENT);

    dc.SetFont(m_normalFont);
    dc.SetTextForeground(*wxWHITE);
    const wxRect titleRect(25, 2, 75, 15);
    const auto title = WrapLines(dc, wxString(m_core.GetTitle()), titleRect.width, 1);
    if (!title.empty())
        dc.DrawText(title[0], titleRect.x, titleRect.y);

    const bool hover = m_core.IsHovering();
    dc.SetFont(hover ? m_hoverFont : m_normalFont);
    dc.SetTextForeground(hover ? m_hoverColour : m_normalColour);
    const int lineHeight = dc.GetCharHeight();
    // A height of 95 with lines of 16 allows five lines; one line is drawn even if the area is
    // lower than that.
    const int maxLines = lineHeight > 0 ? std::max(1, m_textRect.height / lineHeight) : 1;
    const auto lines = WrapLines(dc, wxString(m_core.GetText()), m_textRect.width, maxLines);
    int y = m_textRect.y;
    for (const auto& line : lines) {
        // Each line is centred by itself: 150 pixels of text in a width of 200 start 25 pixels in.
        const int w = dc.GetTextExtent(line).x;
        dc.DrawText(line, m_textRect.x + (m_textRect.width - w) / 2, y);
        y += lineHeight;
    }
}

void CVodozadNotifier::OnMotion(wxMouseEvent& ev)
{
    // The core must see the move first, because the cursor below depends on the zone it has just
    // worked out.
    m_core.OnMouseMove(ev.GetX(), ev.GetY());
    SetCursor(m_core.GetHotZone() != CVodozadNotifierCore::ZONE_NONE ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
}

void CVodozadNotifier::OnLeave(wxMouseEvent&) { m_core.OnMouseLeave(); }

void CVodozadNotifier::OnLeftUp(wxMouseEvent& ev) { m_core.OnLeftButtonUp(ev.GetX(), ev.GetY()); }
