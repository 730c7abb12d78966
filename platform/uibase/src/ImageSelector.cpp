/*
 * A pop-up grid of pictures from which the user picks one. The constructor shows the window,
 * replaces a picker still open and installs a program-wide event filter. A click on a picture, a
 * press elsewhere, Escape or loss of activation ends in Close, which reports a choice to the owner
 * as a menu command and destroys the window. The picker therefore manages its own lifetime after
 * construction.
 */
#include "uibase/ImageSelector.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/eventfilter.h>

namespace {
// The picker now open, or null. Close and the destructor clear it only if it still names their own
// object, so a late destruction cannot wipe out a successor.
CImageSelector* g_current = nullptr;
}  // namespace

class CImageSelector::CWatch : public wxEventFilter {
public:
    explicit CWatch(CImageSelector& picker) : m_picker(picker) {}
    int FilterEvent(wxEvent& ev) override
    {
        const wxEventType type = ev.GetEventType();
        const bool press = type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN;
        if (press && !Inside(ev.GetEventObject())) {
            // Close deletes this filter, so it must not run inside FilterEvent; CallAfter puts it
            // off until the event is done. The press itself is passed on and still reaches the
            // window clicked.
            m_picker.CallAfter([p = &m_picker] { p->Close(-1); });
        } else if ((type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN) &&
                   static_cast<wxKeyEvent&>(ev).GetKeyCode() == WXK_ESCAPE) {
            m_picker.CallAfter([p = &m_picker] { p->Close(-1); });
            // Consumed, so that the same Escape does not also act on the window that has the
            // keyboard.
            return Event_Processed;
        }
        return Event_Skip;
    }

private:
    bool Inside(wxObject* object) const
    {
        // Walks up the parents, so a press on a child of the picker counts as inside. An event
        // object that is no window counts as outside.
        for (auto* w = dynamic_cast<wxWindow*>(object); w; w = w->GetParent())
            if (w == &m_picker)
                return true;
        return false;
    }

    CImageSelector& m_picker;
};

CImageSelector::CImageSelector(const CImageList& images, const std::vector<std::wstring>& codes, int x, int y,
                               int columns, wxWindow* owner)
    : wxFrame(owner, wxID_ANY, wxEmptyString, wxPoint(x, y), wxDefaultSize,
              wxBORDER_SIMPLE | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxSTAY_ON_TOP |
                  (owner ? wxFRAME_FLOAT_ON_PARENT : 0) | wxWANTS_CHARS),
      m_images(images),
      m_codes(codes),
      m_columns(std::max(1, columns)),
      m_owner(owner)
{
    if (g_current && g_current != this)
        g_current->Close(-1);
    g_current = this;
    const int count = m_images.GetImageCount();
    // Rounds up: 10 images in 4 columns give (10 + 3) / 4 = 3 rows. An empty list still gets one
    // row.
    const int rows = std::max(1, (count + m_columns - 1) / m_columns);
    // wxAutoBufferedPaintDC in OnPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetClientSize(m_columns * kCell, rows * kCell);
    Bind(wxEVT_PAINT, &CImageSelector::OnPaint, this);
    Bind(wxEVT_MOTION, &CImageSelector::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &CImageSelector::OnClick, this);
    // Another program taking the focus closes it as well.
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& ev) {
        // Deactivation counts only after the picker has been active once; otherwise a deactivation
        // while it is first being shown would close it.
        if (ev.GetActive())
            m_active = true;
        else if (m_active && !m_closing)
            CallAfter([this] { Close(-1); });
        ev.Skip();
    });
    Bind(wxEVT_CHAR_HOOK, &CImageSelector::OnKey, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Close(-1); });
    // A press on another window of the program, and Escape wherever the
    // keyboard is (without a window manager it may stay with the owner),
    // are watched program-wide while the picker is open.
    m_filter = std::make_unique<CWatch>(*this);
    wxEvtHandler::AddFilter(m_filter.get());
    Move(x, y);
    Show();
    Raise();
    SetFocus();
}

CImageSelector::~CImageSelector()
{
    // Needed when the window is destroyed without Close, for instance along with its owner:
    // wxWidgets keeps a bare pointer to the filter.
    StopWatching();
    if (g_current == this)
        g_current = nullptr;
}

CImageSelector* CImageSelector::Current()
{
    return g_current;
}

CRect CImageSelector::CellRect(int index) const
{
    const int col = index % m_columns;
    const int row = index / m_columns;
    return CRect(CPoint(col * kCell, row * kCell), CSize(kCell, kCell));
}

int CImageSelector::CellAt(CPoint p) const
{
    // Tested before dividing, because integer division rounds towards zero and would put -1 into
    // cell 0.
    if (p.x < 0 || p.y < 0)
        return -1;
    const int col = p.x / kCell;
    const int row = p.y / kCell;
    // Without this a point right of the grid would count as a cell of the next row.
    if (col >= m_columns)
        return -1;
    const int index = row * m_columns + col;
    return index < m_images.GetImageCount() ? index : -1;
}

void CImageSelector::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize sz = GetClientSize();
    FillSolidRect(dc, CRect(0, 0, sz.x, sz.y), RGB(255, 255, 255));
    const int size = m_images.GetSize();
    for (int i = 0; i < m_images.GetImageCount(); ++i) {
        const CRect r = CellRect(i);
        FrameRect(dc, r, i == m_hot ? RGB(0, 84, 227) : RGB(223, 230, 246));
        m_images.Draw(dc, i, r.left + (kCell - size) / 2, r.top + (kCell - size) / 2);
    }
}

void CImageSelector::OnMotion(wxMouseEvent& ev)
{
    // Repaints only when the pointer enters another cell. The code list may be shorter than the
    // image list; a picture without a code gets an empty tip.
    const int hot = CellAt(CPoint(ev.GetX(), ev.GetY()));
    if (hot == m_hot)
        return;
    m_hot = hot;
    SetToolTip(hot >= 0 && static_cast<std::size_t>(hot) < m_codes.size()
                   ? wxString(m_codes[static_cast<std::size_t>(hot)])
                   : wxString());
    Refresh(false);
}

void CImageSelector::OnClick(wxMouseEvent& ev)
{
    const int cell = CellAt(CPoint(ev.GetX(), ev.GetY()));
    // A click on an empty cell leaves the picker open.
    if (cell >= 0)
        Close(cell);
}

void CImageSelector::OnKey(wxKeyEvent& ev)
{
    if (ev.GetKeyCode() == WXK_ESCAPE) {
        Close(-1);
        return;
    }
    ev.Skip();
}

void CImageSelector::StopWatching()
{
    if (m_filter) {
        // Unregister first, then delete. A second call finds no filter and does nothing.
        wxEvtHandler::RemoveFilter(m_filter.get());
        m_filter.reset();
    }
}

void CImageSelector::Close(int chosen)
{
    // Several triggers can arrive for one picker, such as a press outside and the deactivation it
    // causes; only the first takes effect.
    if (m_closing)
        return;
    m_closing = true;
    StopWatching();
    if (chosen >= 0 && m_owner) {
        auto* ev = new wxCommandEvent(wxEVT_MENU, kFirstCommand + chosen);
        ev->SetEventObject(m_owner);
        // QueueEvent takes ownership of the event and delivers it later, after this handler has
        // returned. Picture 3 arrives as kFirstCommand + 3; a cancel (-1) sends nothing.
        m_owner->GetEventHandler()->QueueEvent(ev);
    }
    if (g_current == this)
        g_current = nullptr;
    // Destroy on a top-level window is deferred, so hiding makes it vanish at once.
    Hide();
    Destroy();
}
