/*
 * Shows the viewer engine's picture in a scrolling window and turns mouse and key events into the
 * engine's pointer and key calls. The engine's callbacks merge changed areas under a lock and
 * request a refresh; on the window thread that refresh takes the merged area, copies its pixels
 * into a bitmap and has just that part painted. Input goes the other way, straight from the event
 * handlers to the engine. The user's close and the end of a session meet in OnUserClose, which
 * tells the owner once.
 */
#include "VNCViewerImpl.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>

#include <new>

namespace kvvnc {
namespace {

// X keysyms of the keys that carry no character.
std::uint32_t KeysymOf(const wxKeyEvent& e)
{
    // Both Enter keys give the same keysym, and the modifiers go out as the left-hand ones.
    switch (e.GetKeyCode()) {
    case WXK_BACK:
        return 0xff08;
    case WXK_TAB:
        return 0xff09;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        return 0xff0d;
    case WXK_ESCAPE:
        return 0xff1b;
    case WXK_DELETE:
        return 0xffff;
    case WXK_HOME:
        return 0xff50;
    case WXK_LEFT:
        return 0xff51;
    case WXK_UP:
        return 0xff52;
    case WXK_RIGHT:
        return 0xff53;
    case WXK_DOWN:
        return 0xff54;
    case WXK_PAGEUP:
        return 0xff55;
    case WXK_PAGEDOWN:
        return 0xff56;
    case WXK_END:
        return 0xff57;
    case WXK_INSERT:
        return 0xff63;
    case WXK_SHIFT:
        return 0xffe1;
    case WXK_CONTROL:
        return 0xffe3;
    case WXK_ALT:
        return 0xffe9;
    default:
        break;
    }
    // The function keys are consecutive in both sets: F5 gives 0xffbe + 4 = 0xffc2.
    if (e.GetKeyCode() >= WXK_F1 && e.GetKeyCode() <= WXK_F12)
        return 0xffbe + (e.GetKeyCode() - WXK_F1);
    const wxChar c = e.GetUnicodeKey();
    // Zero means there is nothing to send, and OnKey then drops the event.
    if (c == WXK_NONE)
        return 0;
    // Key events name a letter by its capital whether or not Shift is held, so A without Shift
    // becomes 0x61.
    if (c >= 'A' && c <= 'Z' && !e.ShiftDown())
        return static_cast<std::uint32_t>(c - 'A' + 'a');
    // Latin-1 keysyms are the characters; the others are 0x01000000 + code.
    return c < 0x100 ? static_cast<std::uint32_t>(c) : 0x01000000u + static_cast<std::uint32_t>(c);
}

}  // namespace

class CViewerFrame final : public wxFrame {
public:
    CViewerFrame(CVNCViewerImpl& owner, CVncViewerCore& core)
        : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8("远程桌面")), m_owner(owner), m_core(core)
    {
        m_canvas = new wxScrolledCanvas(this, wxID_ANY);
        // The buffered paint DC needs this style; it also keeps the background from being erased
        // before each paint, which would flicker.
        m_canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
        m_canvas->SetScrollRate(10, 10);
        m_canvas->Bind(wxEVT_PAINT, &CViewerFrame::OnPaint, this);
        // The second press of a quick pair arrives as a double click instead of a button-down, so
        // without that event it would be lost.
        for (auto ev : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                        wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_LEFT_DCLICK})
            m_canvas->Bind(ev, &CViewerFrame::OnMouse, this);
        m_canvas->Bind(wxEVT_MOUSEWHEEL, &CViewerFrame::OnWheel, this);
        m_canvas->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) { OnKey(e, true); });
        m_canvas->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) { OnKey(e, false); });
        // The user's close only hides the frame and tells the owner, whose destructor destroys it.
        // After Released, or when the close cannot be refused, wx's own handling goes ahead.
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
            if (m_released || !e.CanVeto()) {
                e.Skip();
                return;
            }
            e.Veto();
            Hide();
            m_owner.OnUserClose();
        });
    }

    void Released() { m_released = true; }

    // On the window thread, after the engine's updates: the picture takes
    // the changed area (all of it when the size changed) and only that is
    // drawn again.
    void Refresh2(wxRect changed)
    {
        const int w = m_core.Width(), h = m_core.Height();
        if (w != m_virtual.x || h != m_virtual.y) {
            m_virtual = wxSize(w, h);
            m_canvas->SetVirtualSize(m_virtual);
            // Only before the first showing, so a later change of the shared area leaves the
            // window at the size the user gave it. A screen of 1920 by 1080 opens at 1280 by 960
            // and scrolls.
            if (!m_shown)
                SetClientSize(wxSize(std::min(w, 1280), std::min(h, 960)));
            m_picture = w > 0 && h > 0 ? wxBitmap(w, h, 24) : wxBitmap();
            // The new bitmap holds nothing of the old one, so the whole picture has to be copied,
            // whatever area was reported.
            changed = wxRect(0, 0, w, h);
            m_canvas->Refresh(false);
        }
        int x = changed.x, y = changed.y, cw = changed.width, ch = changed.height;
        if (m_picture.IsOk() && m_core.CopyArea(x, y, cw, ch, m_pixels)) {
            wxImage img(cw, ch, false);
            unsigned char* rgb = img.GetData();
            // The image has three bytes a pixel: 0x00ff8040 becomes ff, 80, 40. The pixels must be
            // packed to the area's width, as the image is.
            for (std::size_t i = 0; i < m_pixels.size(); ++i) {
                rgb[i * 3] = static_cast<unsigned char>(m_pixels[i] >> 16);
                rgb[i * 3 + 1] = static_cast<unsigned char>(m_pixels[i] >> 8);
                rgb[i * 3 + 2] = static_cast<unsigned char>(m_pixels[i]);
            }
            {
                // The inner scope ends the DC and so frees the bitmap from it before painting uses
                // the bitmap.
                wxMemoryDC into(m_picture);
                into.DrawBitmap(wxBitmap(img), x, y);
            }
            // The area is in picture coordinates and the canvas wants its own: scrolled down by
            // 100, a change at y 150 is redrawn at 50.
            m_canvas->RefreshRect(wxRect(m_canvas->CalcScrolledPosition(wxPoint(x, y)), wxSize(cw, ch)), false);
        }
        // The window stays hidden until the first update, so the user never meets it empty.
        if (!m_shown && m_core.Updates() > 0) {
            m_shown = true;
            Show();
        }
    }

    // Only the cursor changes here; holding back the input is left to the engine.
    void SetViewOnly(bool on) { m_canvas->SetCursor(on ? wxCursor(wxCURSOR_NO_ENTRY) : wxNullCursor); }

private:
    void OnPaint(wxPaintEvent&)
    {
        wxAutoBufferedPaintDC dc(m_canvas);
        // Shifts the origin by the scroll position, so the picture can be drawn at 0, 0.
        m_canvas->DoPrepareDC(dc);
        // Black fills what the picture leaves free when the window is larger.
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        if (m_picture.IsOk())
            dc.DrawBitmap(m_picture, 0, 0);
    }

    wxPoint Place(const wxMouseEvent& e) const { return m_canvas->CalcUnscrolledPosition(e.GetPosition()); }

    int Mask(const wxMouseState& s) const
    {
        // The protocol's button bits: left and right together give 1 + 4 = 5.
        return (s.LeftIsDown() ? 1 : 0) | (s.MiddleIsDown() ? 2 : 0) | (s.RightIsDown() ? 4 : 0);
    }

    void OnMouse(wxMouseEvent& e)
    {
        // Keys reach the canvas only while it has the focus.
        if (e.ButtonDown())
            m_canvas->SetFocus();
        const wxPoint p = Place(e);
        int mask = Mask(e);
        // The state of a button changing is the state after the change.
        if (e.LeftDown() || e.LeftDClick())
            mask |= 1;
        if (e.LeftUp())
            mask &= ~1;
        if (e.MiddleDown())
            mask |= 2;
        if (e.MiddleUp())
            mask &= ~2;
        if (e.RightDown())
            mask |= 4;
        if (e.RightUp())
            mask &= ~4;
        m_core.Pointer(p.x, p.y, mask);
        e.Skip();
    }

    // The protocol has no wheel, so a turn is a press and release of button bit 8 (up) or 16
    // (down), with the buttons really held kept in both masks. The event is not skipped, so the
    // canvas does not scroll as well.
    void OnWheel(wxMouseEvent& e)
    {
        const wxPoint p = Place(e);
        const int bit = e.GetWheelRotation() > 0 ? 8 : 16;
        const int mask = Mask(e);
        m_core.Pointer(p.x, p.y, mask | bit);
        m_core.Pointer(p.x, p.y, mask);
    }

    // The event is not skipped, which keeps arrow and page keys from scrolling the canvas while
    // they go to the sharer.
    void OnKey(wxKeyEvent& e, bool down)
    {
        const std::uint32_t sym = KeysymOf(e);
        if (sym)
            m_core.Key(sym, down);
    }

    CVNCViewerImpl& m_owner;
    CVncViewerCore& m_core;
    wxScrolledCanvas* m_canvas = nullptr;
    wxSize m_virtual;
    // The frame as last drawn, and the buffer its changed areas come in.
    wxBitmap m_picture;
    std::vector<std::uint32_t> m_pixels;
    bool m_shown = false;
    bool m_released = false;
};

// The calling thread must have a loop, which the factory checks first. The engine's callbacks use
// the refresh object made last here, so the engine must report nothing before the constructor is
// done.
CVNCViewerImpl::CVNCViewerImpl(IVNCViewerDllNotify* notify) : m_notify(notify), m_token(*GetCurrentThreadLoop())
{
    CVncViewerCore::Events events;
    events.send = [notify](const void* d, int n) { notify->OnViewerData(d, n); };
    events.updated = [this](int x, int y, int w, int h) {
        {
            const std::lock_guard lock(m_changedLock);
            // Changes add up to one enclosing rectangle until the window draws: 10 by 10 areas at
            // 0, 0 and 20, 20 become 30 by 30 at 0, 0.
            m_changed = m_changed.IsEmpty() ? wxRect(x, y, w, h) : m_changed.Union(wxRect(x, y, w, h));
        }
        m_refresh->Request();
    };
    // No size is passed on: Refresh2 compares the engine's current one with its own.
    events.resized = [this](int, int) { m_refresh->Request(); };
    events.ended = [this](const std::string&) {
        // Window calls belong on the window thread, so the end is posted there, through the token
        // that the destructor cancels.
        m_token.Post([this] {
            if (m_frame)
                m_frame->Hide();
            OnUserClose();
        });
    };
    m_core = std::make_unique<CVncViewerCore>(std::move(events));
    m_frame = new CViewerFrame(*this, *m_core);
    m_refresh = std::make_unique<CCoalescedPost>(*GetCurrentThreadLoop(), [this] {
        wxRect changed;
        {
            const std::lock_guard lock(m_changedLock);
            // Taking the area leaves an empty one for the next changes, and the drawing runs
            // outside the lock, so it does not block the engine's threads.
            std::swap(changed, m_changed);
        }
        if (m_frame)
            m_frame->Refresh2(changed);
    });
}

CVNCViewerImpl::~CVNCViewerImpl()
{
    // The engine's threads end before the window and the posts they make.
    m_core.reset();
    m_refresh.reset();
    m_token.Cancel();
    if (m_frame) {
        // Destroy puts off the deletion, so a close may still arrive; this lets it through instead
        // of reporting it to an owner already gone.
        m_frame->Released();
        m_frame->Destroy();
    }
}

void CVNCViewerImpl::SetViewOnly(bool on)
{
    m_core->SetViewOnly(on);
    if (m_frame)
        m_frame->SetViewOnly(on);
}

wxFrame* CVNCViewerImpl::Frame() const
{
    return m_frame;
}

void CVNCViewerImpl::OnUserClose()
{
    if (m_told)
        return;
    // Set before the call, so a second close during it is not reported. Nothing here is touched
    // afterwards, so the owner may release the viewer from within the callback.
    m_told = true;
    if (m_notify)
        m_notify->OnViewerClosed();
}

}  // namespace kvvnc

// Call on the window thread; gives null without a notify object or a thread loop. The caller ends
// the object's life with Release.
extern "C" KVVNC_API IVNCViewerDll* CreateVNCViewerImpl(IVNCViewerDllNotify* notify)
{
    if (!notify || !GetCurrentThreadLoop())
        return nullptr;
    return new (std::nothrow) kvvnc::CVNCViewerImpl(notify);
}
