/*
 * Runs a skinned popup menu in its own event loop and returns the chosen command. TrackSkinMenu
 * prepares the entries and creates one CMenuSession, whose CMenuTracker decides what is open,
 * selected or chosen. As an event filter the session turns keys and mouse events into tracker
 * calls; as the tracker's view it keeps one window per open level and repaints it. Once the
 * tracker leaves the Tracking state, the loop ends.
 */
#include "skin/SkinPopupMenu.h"

#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/popupwin.h>

#include "skin/SkinApi.h"
#include "skin/SkinMenuPainter.h"
#include "skin/SkinResources.h"

namespace {

class CMenuSession;

class CMenuLevelWindow : public wxPopupWindow {
public:
    CMenuLevelWindow(wxWindow* parent, CMenuSession* session, int level);

private:
    CMenuSession* m_session;
    int m_level;
};

// Returns 0 for a key that steers no menu, which FilterEvent then tries as a character.
int VirtualKey(int wxKey)
{
    switch (wxKey) {
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        return VK_DOWN;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        return VK_UP;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        return VK_LEFT;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        return VK_RIGHT;
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
        return VK_HOME;
    case WXK_END:
    case WXK_NUMPAD_END:
        return VK_END;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        return VK_RETURN;
    case WXK_ESCAPE:
        return VK_ESCAPE;
    case WXK_SPACE:
        return VK_SPACE;
    case WXK_TAB:
        return VK_TAB;
    default:
        return 0;
    }
}

class CMenuSession : public IMenuTrackView, public wxEventFilter {
public:
    // The tracker is built before m_windows, so it must not call its view from its own
    // constructor.
    CMenuSession(CMenu* menu, const CRect& work, wxWindow* parent, IMenuTrackHook* hook)
        : m_tracker(menu, work, hook, this), m_parent(parent)
    {
    }
    ~CMenuSession() override
    {
        for (auto* w : m_windows)
            w->Destroy();
    }

    CMenuTracker& Tracker() { return m_tracker; }

    void Run(CPoint at, const CRect& exclude, const CRect& anchor)
    {
        m_tracker.Open(at, exclude, anchor);
        // If tracking is already over after Open, a loop started now would not be left, as
        // FilterEvent acts only while tracking.
        if (m_tracker.GetState() != CMenuTracker::State::Tracking)
            return;
        wxGUIEventLoop loop;
        m_loop = &loop;
        wxEvtHandler::AddFilter(this);
        // Tested again because Check can end only a loop that is already running.
        if (m_tracker.GetState() == CMenuTracker::State::Tracking)
            loop.Run();
        // The filter and m_loop are cleared before the local loop is destroyed, so no later event
        // can reach it.
        wxEvtHandler::RemoveFilter(this);
        m_loop = nullptr;
        if (!m_windows.empty() && m_windows.front()->HasCapture())
            m_windows.front()->ReleaseMouse();
        for (auto* w : m_windows)
            w->Hide();
    }

    // Window n in m_windows shows level n, so levels must open in order. The window is added
    // before Update, which paints at once.
    void OnLevelOpened(int level) override
    {
        const CRect r = m_tracker.GetLevel(level).window;
        auto* w = new CMenuLevelWindow(m_parent, this, level);
        w->SetSize(r.left, r.top, r.Width(), r.Height());
        m_windows.push_back(w);
        w->Show();
        w->Update();
        if (level == 0) {
            // The first window takes the mouse for the whole menu, so clicks outside it arrive
            // too. A capture held elsewhere is given up first.
            if (wxWindow* other = wxWindow::GetCapture())
                other->ReleaseMouse();
            w->CaptureMouse();
        }
    }

    void OnLevelClosing(int level) override
    {
        // The first window holds the mouse capture and stays until the session ends. For deeper
        // levels the last window goes whatever the number, so the tracker must close the deepest
        // level first.
        if (level == 0 || level >= static_cast<int>(m_windows.size()))
            return;
        m_windows.back()->Destroy();
        m_windows.pop_back();
    }

    void OnLevelChanged(int level) override
    {
        if (level < static_cast<int>(m_windows.size())) {
            m_windows[static_cast<size_t>(level)]->Refresh(false);
            m_windows[static_cast<size_t>(level)]->Update();
        }
    }

    void Paint(wxDC& dc, int level)
    {
        CSkinResources& res = SkinResources();
        const CMenuLevel& l = m_tracker.GetLevel(level);
        const int w = l.window.Width();
        const int h = l.window.Height();
        FillSolidRect(dc, CRect(1, 1, 25, h - 1), res.GetColour(L"system.margin"));
        FillSolidRect(dc, CRect(25, 1, w - 1, h - 1), res.GetColour(L"system.back.normal"));
        FrameRect(dc, CRect(0, 0, w, h), res.GetColour(L"system.disabled"));
        // The menu joins the button that dropped it: no frame under it.
        if (l.joinedWidth > 0)
            FillSolidRect(dc, CRect(1, 0, 1 + l.joinedWidth, 1), res.GetColour(L"system.back.normal"));
        for (int pos = 0; pos < l.menu->GetMenuItemCount(); ++pos) {
            const CMenuItem* item = l.menu->GetItem(pos);
            DRAWITEMSTRUCT dis;
            // A submenu is named by its handle, as in Prepare, and 0 marks a separator.
            dis.itemID = item->IsSeparator() ? 0 : item->sub ? item->sub->GetHandle() : item->id;
            if (pos == l.selected)
                dis.itemState |= ODS_SELECTED | (l.keyboard ? static_cast<UINT>(ODS_KEYBOARD) : 0u);
            if (item->flags & (MF_GRAYED | MF_DISABLED))
                dis.itemState |= ODS_GRAYED;
            if (item->flags & MF_CHECKED)
                dis.itemState |= ODS_CHECKED;
            if (item->flags & MF_DEFAULT)
                dis.itemState |= ODS_DEFAULT;
            dis.hDC = &dc;
            dis.rcItem = l.entries[static_cast<size_t>(pos)];
            // Entry rectangles do not count the one pixel frame.
            dis.rcItem.OffsetRect(1, 1);
            dis.itemData = item->itemData;
            SkinMenuPainter().Draw(&dis);
            // The arrow comes after Draw, which would paint over it. With right = 200, top = 1 and
            // height 23 its tip is at (193, 12) and its base at x = 189, from y = 8 to 16.
            if (item->sub) {
                const CRect& r = dis.rcItem;
                const int cx = r.right - 8;
                const int cy = r.top + r.Height() / 2;
                const bool grey = (item->flags & (MF_GRAYED | MF_DISABLED)) != 0;
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.SetBrush(wxBrush(ToWx(res.GetColour(grey ? L"system.disabled" : L"system.text"))));
                const wxPoint tri[3] = {wxPoint(cx - 3, cy - 4), wxPoint(cx + 1, cy), wxPoint(cx - 3, cy + 4)};
                dc.DrawPolygon(3, tri);
            }
        }
    }

    // Sees the application's events before their handlers do. While the menu is tracked, keys and
    // the mouse events listed here are consumed, so other windows do not react to them.
    int FilterEvent(wxEvent& event) override
    {
        if (m_tracker.GetState() != CMenuTracker::State::Tracking)
            return Event_Skip;
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_KEY_DOWN || type == wxEVT_CHAR_HOOK) {
            auto& key = static_cast<wxKeyEvent&>(event);
            const int vk = VirtualKey(key.GetKeyCode());
            // A key the tracker refuses is offered as a character. Space goes first as VK_SPACE
            // and, if refused, as 0x20; Escape is below 0x20 and goes no further.
            if (!(vk && m_tracker.KeyDown(vk))) {
                const wxChar ch = key.GetUnicodeKey();
                if (ch != WXK_NONE && ch >= 0x20)
                    m_tracker.Char(static_cast<wchar_t>(ch));
            }
            Check();
            return Event_Processed;
        }
        if (type == wxEVT_KEY_UP || type == wxEVT_CHAR)
            return Event_Processed;
        if (type == wxEVT_MOTION || type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP || type == wxEVT_LEFT_DCLICK ||
            type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_UP || type == wxEVT_MIDDLE_DOWN) {
            auto& mouse = static_cast<wxMouseEvent&>(event);
            auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
            if (!source)
                return Event_Skip;
            // With the mouse captured, the source need not be the window under the pointer, so the
            // tracker is given screen positions.
            const wxPoint p = source->ClientToScreen(mouse.GetPosition());
            const CPoint screen(p.x, p.y);
            // Right and middle presses count as left ones. A double click counts as a press, since
            // the second of two quick presses arrives in that form.
            if (type == wxEVT_MOTION)
                m_tracker.MouseMove(screen);
            else if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DOWN ||
                     type == wxEVT_MIDDLE_DOWN)
                m_tracker.LButtonDown(screen);
            else
                m_tracker.LButtonUp(screen);
            Check();
            return Event_Processed;
        }
        // Without the mouse capture a click elsewhere could no longer close the menu, so it is
        // cancelled. The event still goes on to its normal handlers.
        if (type == wxEVT_MOUSE_CAPTURE_LOST ||
            (type == wxEVT_ACTIVATE_APP && !static_cast<wxActivateEvent&>(event).GetActive())) {
            m_tracker.Cancel();
            Check();
        }
        return Event_Skip;
    }

private:
    void Check()
    {
        if (m_tracker.GetState() != CMenuTracker::State::Tracking && m_loop && m_loop->IsRunning())
            m_loop->Exit();
    }

    CMenuTracker m_tracker;
    wxWindow* m_parent;
    std::vector<CMenuLevelWindow*> m_windows;
    wxGUIEventLoop* m_loop = nullptr;
};

CMenuLevelWindow::CMenuLevelWindow(wxWindow* parent, CMenuSession* session, int level)
    : wxPopupWindow(parent, wxBORDER_NONE), m_session(session), m_level(level)
{
    // wxAutoBufferedPaintDC requires this style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        m_session->Paint(dc, m_level);
    });
}

// Points to a local of TrackSkinMenu while a menu runs, and blocks a second menu meanwhile.
CMenuSession* g_session = nullptr;

}  // namespace

// Returns 0 when nothing was chosen: for a null or empty menu, while another menu runs, or after a
// cancel.
UINT TrackSkinMenu(CMenu* menu, CPoint screen, wxWindow* owner, const CRect& exclude, IMenuTrackHook* hook)
{
    if (!menu || menu->GetMenuItemCount() == 0 || g_session)
        return 0;
    SkinMenuPainter().Prepare(menu);
    // The skinned window that hosts the owner updates the entries.
    for (wxWindow* w = owner; w; w = w->GetParent()) {
        if (auto* target = dynamic_cast<ICmdUITarget*>(w)) {
            UpdateMenuCommandUI(menu, target);
            break;
        }
    }
    const CRect anchor = SkinMenuPainter().TakeDropAnchor();
    int display = wxDisplay::GetFromPoint(wxPoint(screen.x, screen.y));
    // A point off every display falls back to the first one.
    if (display == wxNOT_FOUND)
        display = 0;
    const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
    wxWindow* parent = owner ? wxGetTopLevelParent(owner) : wxTheApp->GetTopWindow();
    CMenuSession session(menu, CRect(area.x, area.y, area.x + area.width, area.y + area.height), parent, hook);
    g_session = &session;
    session.Run(screen, exclude, anchor);
    // Cleared while the session still exists, so GetTrackedMenu does not hand out a dead tracker.
    g_session = nullptr;
    const CMenuTracker& t = session.Tracker();
    return t.GetState() == CMenuTracker::State::Chosen ? t.GetCommand() : 0;
}

CMenuTracker* GetTrackedMenu()
{
    return g_session ? &g_session->Tracker() : nullptr;
}
