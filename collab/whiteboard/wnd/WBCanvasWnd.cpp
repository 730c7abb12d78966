/*
 * Connects the whiteboard engine and its input logic to a wx window on GTK. Mouse, key and scroll
 * events are translated into the input's own terms; the engine and the input act on the window
 * through its host methods for painting, scroll bars, cursor, text box, dialogs and clipboard.
 * Create builds the engine, the input, the child controls and the printer in that order, and
 * CloseBoard takes them apart. Handlers and many host methods test their pointers, because calls
 * can come after closing. The scroll positions, the capture flag and the pending preview are the
 * state they share.
 */
#include "WBCanvasWnd.h"

#include <cairo.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/graphics.h>
#include <wx/imagpng.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "DlgColorBar.h"
#include "DlgPageBar.h"
#include "DlgPageTree.h"
#include "DlgSrcSel.h"
#include "PrintStateDlg.h"
#include "WBToolBar.h"
#include "base/Paths.h"
#include "base/TextConv.h"
#include "base/ThreadLoop.h"
#include "paths/WinPath.h"
#include "printblock/PrivateScheduler.h"
#include "printblock/SharedMemory.h"
#include "ui/FileDialog.h"
#include "whiteboard/VirtualPrinter.h"
#include "uibase/EditEx.h"

namespace {

// XQueryKeymap gives one bit per key code: code 37 is bit 5 of byte 4. Code 0 means that the
// keyboard has no key for the symbol, which counts as not pressed.
bool KeyDownNow(Display* d, const char keys[32], KeySym sym)
{
    const KeyCode code = XKeysymToKeycode(d, sym);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

// Fills the gaps of a board font for the text box. The face name ends at the first zero or at the
// end of the array, and an empty one becomes Tahoma. A height of -16 gives 16 pixels, a positive
// one is taken as it is, and 0 gives 13; a weight of 0 becomes 400.
CFontSpec FontSpecOf(const WBLogFont& f)
{
    CFontSpec s;
    std::wstring face;
    for (char16_t c : f.faceName) {
        if (!c)
            break;
        face.push_back(static_cast<wchar_t>(c));
    }
    s.face = face.empty() ? L"Tahoma" : face;
    s.pixelHeight = f.height < 0 ? -f.height : (f.height > 0 ? f.height : 13);
    s.weight = f.weight ? f.weight : 400;
    s.italic = f.italic != 0;
    s.underline = f.underline != 0;
    return s;
}

// The GTK target names of the three formats the board pastes.
std::string FormatOfTarget(const std::string& t)
{
    if (t == kClipShape)
        return kClipShape;
    // The rfind with position 0 tests for a prefix, so "text/plain;charset=utf-8" counts as text
    // as well.
    if (t == "UTF8_STRING" || t == "STRING" || t == "TEXT" || t == "COMPOUND_TEXT" || t.rfind("text/plain", 0) == 0)
        return kClipText;
    if (t.rfind("image/", 0) == 0)
        return kClipBitmap;
    // An empty name marks a target that the board cannot paste; GetClipboardFormats leaves it out.
    return {};
}

}  // namespace

// Reads the keyboard's present state from the X server, because the modifier flags of an event do
// not tell left from right. On a display that is not X11 both stay false, and so do the shortcuts
// that need them.
void LeftModifiers(bool& leftCtrl, bool& leftShift)
{
    leftCtrl = leftShift = false;
    GdkDisplay* gd = gdk_display_get_default();
    if (!gd || !GDK_IS_X11_DISPLAY(gd))
        return;
    Display* d = GDK_DISPLAY_XDISPLAY(gd);
    char keys[32] = {};
    XQueryKeymap(d, keys);
    leftCtrl = KeyDownNow(d, keys, XK_Control_L);
    leftShift = KeyDownNow(d, keys, XK_Shift_L);
}

CWBCanvasWnd::CWBCanvasWnd() = default;

CWBCanvasWnd::~CWBCanvasWnd()
{
    // Does nothing when the owner has closed the board already, since the engine is gone by then.
    CloseBoard();
}

bool CWBCanvasWnd::Create(wxWindow* parent, const wxPoint& pos, const wxSize& size, long style, int pageWidth,
                          int pageHeight, CWBBitmap background)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxWindow::Create(parent, wxID_ANY, pos, size, style | wxHSCROLL | wxVSCROLL | wxWANTS_CHARS))
        return false;
    // Pictures reach the clipboard as PNG, through wx's handler.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    // The input refers to the engine and both refer to this window, so the engine is made first
    // here and released last in CloseBoard.
    m_engine = std::make_unique<CWBImpl>(*this);
    m_input = std::make_unique<CWBInput>(*m_engine, *this);
    m_textEdit = new CEditEx(this, IDC_TEXTEDIT, CRect(10, 10, 100, 100));
    m_textEdit->Hide();
    m_textEdit->setFont(FontSpecOf(m_engine->Font()));
    m_toolBar = new CWBToolBar(this, *this);
    m_pageTree = new CDlgPageTree(this, *this);
    m_pageBar = new CDlgPageBar(this, *this);
    m_colorBar = new CDlgColorBar(this, *this);
    m_selector = new CDlgSrcSel(*this);
    m_engine->SetPointerBitmap(WBPointerBitmap());
    // The bars and the text box exist by now, so what the engine reports while making its first
    // page can reach them. After a failure the objects stay until CloseBoard, which the destructor
    // calls.
    if (!m_engine->Create(pageWidth, pageHeight, std::move(background)))
        return false;
    m_input->SetTool(kToolPen);
    CreatePrinter();
    // Handlers are bound last, so events during the set-up above do not reach a board that is half
    // made.
    Bind(wxEVT_PAINT, &CWBCanvasWnd::OnPaint, this);
    Bind(wxEVT_SIZE, &CWBCanvasWnd::OnSize, this);
    // The double click is in the list because wx sends it in place of a second quick press;
    // OnMouse treats it as a press.
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION, wxEVT_RIGHT_UP, wxEVT_MOUSEWHEEL, wxEVT_LEFT_DCLICK,
                      wxEVT_LEAVE_WINDOW})
        Bind(type, &CWBCanvasWnd::OnMouse, this);
    Bind(wxEVT_KEY_DOWN, &CWBCanvasWnd::OnKeyDown, this);
    Bind(wxEVT_SET_CURSOR, &CWBCanvasWnd::OnSetCursor, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CWBCanvasWnd::OnCaptureLost, this);
    for (auto type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &CWBCanvasWnd::OnScroll, this);
    m_textEdit->Bind(wxEVT_TEXT, [this](wxCommandEvent& ev) {
        m_textEdit->AdjustRect();
        ev.Skip();
    });
    return true;
}

void CWBCanvasWnd::CloseBoard()
{
    if (!m_engine)
        return;
    ConfineMouse(false);
    // The engine closes while the bars, the text box and the printer are still there, as it may
    // call back into this window.
    m_engine->Close();
    ClosePrinter();
    // Destroyed one by one, because an owner may have moved the bars under another parent, where
    // the end of this window would not take them along.
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_toolBar, m_pageTree, m_pageBar, m_colorBar, m_textEdit})
        if (w)
            w->Destroy();
    if (m_selector)
        m_selector->Destroy();
    // From here on the host methods that test these pointers do nothing, even if the input or the
    // engine calls them while going away.
    m_toolBar = nullptr;
    m_pageTree = nullptr;
    m_pageBar = nullptr;
    m_colorBar = nullptr;
    m_textEdit = nullptr;
    m_selector = nullptr;
    m_input.reset();
    m_engine.reset();
}

// Busy cursors nest in wx, so two calls with true need two with false. The wxIsBusy test lets a
// surplus false pass without effect.
void CWBCanvasWnd::SetBusy(bool busy)
{
    if (busy)
        wxBeginBusyCursor();
    else if (wxIsBusy())
        wxEndBusyCursor();
}

// --- the virtual printer ---

void CWBCanvasWnd::CreatePrinter()
{
    IThreadLoop* loop = GetCurrentThreadLoop();
    // Without a thread loop there is no printer; Create goes on regardless, and ClosePrinter copes
    // with the empty pointers.
    if (!loop)
        return;
    m_block = std::make_unique<kvprint::CSharedMemory>();
    // A failure is reported and no more: the printer is still made with this block.
    if (!m_block->Open(kvprint::CSharedMemory::Reset::OncePerProcess))
        std::fprintf(stderr, "KVWB: the converter's progress block cannot be opened\n");
    m_queue = std::make_unique<kvprint::CClientPrintQueue>(GetAplicationPath());
    m_starter = std::make_unique<CProgramStarter>();
    m_printDlg = new CPrintStateDlg(this);
    VirtualPrinterOptions options;
    options.programFolder = GetAplicationPath();
    options.pageFolder = kvpath::MapWindowsPath(WBEngineOptions{}.pageFolder);
    m_printer = std::make_unique<CVirtualPrinter>(*loop, *m_block, *m_queue, *m_starter, *m_printDlg, options);
    m_engine->SetVirtualPrinter(m_printer.get());
}

void CWBCanvasWnd::ClosePrinter()
{
    // The engine drops its pointer before the printer is deleted.
    if (m_engine)
        m_engine->SetVirtualPrinter(nullptr);
    // The printer was built on the dialog, the starter, the queue and the block, so it has to go
    // before them.
    m_printer.reset();
    if (m_printDlg)
        m_printDlg->Destroy();
    m_printDlg = nullptr;
    m_starter.reset();
    m_queue.reset();
    m_block.reset();
}

// --- scrolling and painting ---

void CWBCanvasWnd::UpdateBars()
{
    int w = 0, h = 0;
    wxWindow::GetClientSize(&w, &h);
    if (!m_showScrollBars) {
        // A range of 0 takes the bar away; m_pos keeps its value, so the view stays where it is.
        SetScrollbar(wxHORIZONTAL, 0, 0, 0);
        SetScrollbar(wxVERTICAL, 0, 0, 0);
        return;
    }
    // The largest position a wx scroll bar reaches is its range less its thumb. With a page of
    // 1920 and a window of 800, the maximum is 1120, the thumb 800 and the range 1920, so the bar
    // stops at 1120. The lower limit of 1 keeps a thumb when the window has no size.
    SetScrollbar(wxHORIZONTAL, m_pos[0], std::max(1, w), m_max[0] + std::max(1, w));
    SetScrollbar(wxVERTICAL, m_pos[1], std::max(1, h), m_max[1] + std::max(1, h));
}

void CWBCanvasWnd::SetScrollPos(int bar, int position)
{
    // Bar 0 is horizontal and 1 vertical; the mask keeps other numbers from indexing past the two
    // entries.
    bar &= 1;
    m_pos[bar] = std::clamp(position, 0, m_max[bar]);
    if (m_showScrollBars)
        wxWindow::SetScrollPos(bar == 0 ? wxHORIZONTAL : wxVERTICAL, m_pos[bar]);
}

void CWBCanvasWnd::SetScrollRanges(int horizontalMax, int verticalMax)
{
    // A page smaller than the window would give a negative maximum. The limit at 0 also keeps the
    // bounds of the clamp in SetScrollPos in order.
    m_max[0] = std::max(0, horizontalMax);
    m_max[1] = std::max(0, verticalMax);
    // When the window grows or the page shrinks, a position past the new end is pulled back to it.
    m_pos[0] = std::min(m_pos[0], m_max[0]);
    m_pos[1] = std::min(m_pos[1], m_max[1]);
    UpdateBars();
}

void CWBCanvasWnd::ShowScrollBars(bool show)
{
    m_showScrollBars = show;
    UpdateBars();
}

void CWBCanvasWnd::GetClientSize(int& width, int& height)
{
    wxWindow::GetClientSize(&width, &height);
}

WBRect CWBCanvasWnd::GetDesktopRect()
{
    const wxRect r = wxDisplay(0u).GetGeometry();
    // Right and bottom lie one past the last pixel, unlike those of wxRect.
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

void CWBCanvasWnd::OnSize(wxSizeEvent& ev)
{
    ev.Skip();
    if (!m_engine)
        return;
    int w = 0, h = 0;
    wxWindow::GetClientSize(&w, &h);
    SetScrollRanges(m_engine->PageBitmap().Width() - w, m_engine->PageBitmap().Height() - h);
}

void CWBCanvasWnd::Paint()
{
    // An ordinary repaint ends the preview; the frame pointer may stay behind, because OnPaint
    // looks at this flag first.
    m_previewPending = false;
    Refresh(false);
}

void CWBCanvasWnd::ShowPreview(const CWBBitmap& frame)
{
    // The frame stays the input's; a paint copies it in one step.
    m_previewPending = true;
    // Just the address is kept, so the caller's bitmap has to live until Paint is called or
    // another frame is shown.
    m_previewFrame = &frame;
    Refresh(false);
}

void CWBCanvasWnd::DrawOver(cairo_t* cr)
{
    WBRect band;
    if (m_input && m_input->RubberBand(band) && !band.IsEmpty()) {
        static const double dash[] = {2.0, 2.0};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgb(cr, 0, 0, 0);
        // The half pixels put the one-pixel line in the middle of a pixel, where cairo draws it
        // sharp. A band from 10 to 20 is drawn at 10.5 and 19.5, inside its own edges.
        cairo_rectangle(cr, band.left + 0.5, band.top + 0.5, band.Width() - 1, band.Height() - 1);
        cairo_stroke(cr);
    }
}

void CWBCanvasWnd::OnPaint(wxPaintEvent&)
{
    // A paint event needs its wxPaintDC even when nothing is drawn, so it is made before the
    // tests.
    wxPaintDC dc(this);
    ++m_paints;
    if (!m_engine || !m_engine->CurrentPage())
        return;
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    auto* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
    if (!cr)
        return;
    // A pending preview replaces both the page and the rubber band for this paint, hence the early
    // return.
    if (m_previewPending && m_previewFrame && *m_previewFrame) {
        cairo_set_source_surface(cr, m_previewFrame->Surface(), 0, 0);
        cairo_paint(cr);
        return;
    }
    m_engine->PaintTo(cr);
    DrawOver(cr);
}

// Paints the page and the rubber band into a new bitmap of the client size and leaves a pending
// preview out. Without an engine the bitmap comes back unpainted.
CWBBitmap CWBCanvasWnd::Snapshot()
{
    int w = 0, h = 0;
    wxWindow::GetClientSize(&w, &h);
    CWBBitmap b(w, h);
    if (!b || !m_engine)
        return b;
    cairo_t* cr = cairo_create(b.Surface());
    m_engine->PaintTo(cr);
    DrawOver(cr);
    cairo_destroy(cr);
    return b;
}

// --- input ---

WBMouse CWBCanvasWnd::MouseOf(const wxMouseEvent& ev)
{
    WBMouse m;
    wxPoint p = ev.GetPosition();
    if (m_captured) {
        // The mouse is held inside the client area while a drag lasts.
        int w = 0, h = 0;
        wxWindow::GetClientSize(&w, &h);
        // In a window 800 wide, x -5 becomes 0 and 805 becomes 799; the inner limit keeps the
        // range in order for a window without size.
        p.x = std::clamp(p.x, 0, std::max(0, w - 1));
        p.y = std::clamp(p.y, 0, std::max(0, h - 1));
    }
    m.client = {p.x, p.y};
    m.leftButton = ev.LeftIsDown();
    LeftModifiers(m.leftCtrl, m.leftShift);
    return m;
}

void CWBCanvasWnd::OnMouse(wxMouseEvent& ev)
{
    if (!m_engine || !m_engine->CurrentPage())
        return;
    const wxEventType t = ev.GetEventType();
    if (t == wxEVT_MOUSEWHEEL) {
        // A negative rotation is the wheel turned towards the user.
        m_input->Wheel(ev.GetWheelRotation() < 0);
        return;
    }
    if (t == wxEVT_LEAVE_WINDOW) {
        m_cursorOverride = false;
        return;
    }
    const WBMouse m = MouseOf(ev);
    if (t == wxEVT_LEFT_DOWN || t == wxEVT_LEFT_DCLICK) {
        // With the text tool the focus is left alone here, as taking it would pull it away from an
        // open text box.
        if (m_input->Tool() != kToolText)
            SetFocus();
        m_input->LButtonDown(m);
    } else if (t == wxEVT_LEFT_UP) {
        m_input->LButtonUp(m);
    } else if (t == wxEVT_MOTION) {
        m_cursorOverride = true;
        m_input->MouseMove(m);
    } else if (t == wxEVT_RIGHT_UP) {
        m_input->RButtonUp(m);
    }
}

// Translates a wx key code into the input's codes and returns whether the input used the key.
// Small letters become capitals, 'a' for example 'A', and codes not listed pass unchanged. Of the
// modifiers the left Ctrl and left Shift count.
bool CWBCanvasWnd::HandleKey(int code)
{
    if (!m_engine)
        return false;
    bool ctrl = false, shift = false;
    LeftModifiers(ctrl, shift);
    int key = code;
    if (code == WXK_TAB)
        key = kKeyTab;
    else if (code == WXK_SPACE)
        key = kKeySpace;
    else if (code == WXK_DELETE)
        key = kKeyDelete;
    else if (code >= 'a' && code <= 'z')
        key = code - 'a' + 'A';
    return m_input->KeyDown(key, ctrl, shift);
}

void CWBCanvasWnd::OnKeyDown(wxKeyEvent& ev)
{
    // Keys that the input does not use go on to the normal handling.
    if (!HandleKey(ev.GetKeyCode()))
        ev.Skip();
}

void CWBCanvasWnd::OnScroll(wxScrollWinEvent& ev)
{
    if (!m_engine)
        return;
    const int bar = ev.GetOrientation() == wxHORIZONTAL ? 0 : 1;
    const wxEventType t = ev.GetEventType();
    // The codes 0 to 5 tell the input the kind of scroll step. The jumps to the top and the bottom
    // have no code here and arrive as -1.
    int code = -1;
    if (t == wxEVT_SCROLLWIN_LINEUP)
        code = 0;
    else if (t == wxEVT_SCROLLWIN_LINEDOWN)
        code = 1;
    else if (t == wxEVT_SCROLLWIN_PAGEUP)
        code = 2;
    else if (t == wxEVT_SCROLLWIN_PAGEDOWN)
        code = 3;
    else if (t == wxEVT_SCROLLWIN_THUMBRELEASE)
        code = 4;
    else if (t == wxEVT_SCROLLWIN_THUMBTRACK)
        code = 5;
    m_input->ScrollRequest(bar, code, ev.GetPosition());
}

void CWBCanvasWnd::OnSetCursor(wxSetCursorEvent& ev)
{
    if (!m_input)
        return;
    // A negative answer means that the mouse is over no handle or selection, and the tool's cursor
    // is used.
    const int hit = m_input->TrackerHitAt({ev.GetX(), ev.GetY()});
    if (hit >= 0) {
        // Indexed by the hit: 0 to 3 are diagonal cursors for the corners, 4 to 7 straight ones
        // for the sides, and 8 or more ends at the last entry.
        static const wxStockCursor kinds[] = {wxCURSOR_SIZENWSE, wxCURSOR_SIZENESW, wxCURSOR_SIZENWSE,
                                              wxCURSOR_SIZENESW, wxCURSOR_SIZENS,   wxCURSOR_SIZEWE,
                                              wxCURSOR_SIZENS,   wxCURSOR_SIZEWE,   wxCURSOR_SIZING};
        ev.SetCursor(wxCursor(kinds[std::min(hit, 8)]));
        return;
    }
    ev.SetCursor(m_toolCursor);
}

void CWBCanvasWnd::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone, so just the flag is cleared. wx expects a window that captures
    // the mouse to handle this event.
    m_captured = false;
}

// Takes or gives back the capture for a drag. MouseOf limits positions while m_captured is set, so
// the flag has to follow the capture; repeated calls with the same value do nothing.
void CWBCanvasWnd::ConfineMouse(bool on)
{
    if (on && !m_captured && ConfinesMouse()) {
        CaptureMouse();
        m_captured = true;
    } else if (!on && m_captured) {
        m_captured = false;
        if (HasCapture())
            ReleaseMouse();
    }
}

void CWBCanvasWnd::SetToolCursor(int cursorId)
{
    // Kept as well as set, because OnSetCursor goes back to it after the mouse leaves a handle.
    m_toolCursor = WBCursor(cursorId);
    SetCursor(m_toolCursor);
}

// --- text box ---

WBTextBox CWBCanvasWnd::TextBox()
{
    WBTextBox box;
    // Without a text box the caller gets the default values of WBTextBox.
    if (!m_textEdit)
        return box;
    box.visible = m_textEdit->IsShown();
    box.text = m_textEdit->GetValue().ToStdWstring();
    const wxRect r = m_textEdit->GetRect();
    box.client = {r.x, r.y, r.x + r.width, r.y + r.height};
    return box;
}

void CWBCanvasWnd::ShowTextBox(const WBRect& client, const std::wstring& text, bool fit)
{
    if (!m_textEdit)
        return;
    m_textEdit->ChangeValue(text);
    // The given rectangle goes first and AdjustRect, if asked for, after it; the other way round
    // the fitted size would be lost. The limit of 1 keeps an empty rectangle from giving a size of
    // 0 or less.
    m_textEdit->SetSize(client.left, client.top, std::max(1, client.Width()), std::max(1, client.Height()));
    m_textEdit->Show();
    m_textEdit->Raise();
    m_textEdit->SetFocus();
    if (fit)
        m_textEdit->AdjustRect();
}

void CWBCanvasWnd::HideTextBox()
{
    if (m_textEdit)
        m_textEdit->Hide();
}

void CWBCanvasWnd::MoveTextBox(int dx, int dy)
{
    if (!m_textEdit)
        return;
    const wxPoint p = m_textEdit->GetPosition();
    m_textEdit->Move(p.x + dx, p.y + dy);
}

void CWBCanvasWnd::SetTextBoxStyle(const WBLogFont& font, WBColor color)
{
    if (!m_textEdit)
        return;
    m_textEdit->setFont(FontSpecOf(font));
    m_textEdit->textColor(color);
}

void CWBCanvasWnd::SetColor(WBColor color)
{
    // The engine is used without a test, so this call belongs between Create and CloseBoard.
    m_engine->SetColor(color);
    // An open text box takes the new colour at once, together with the engine.
    if (m_textEdit)
        m_textEdit->textColor(color);
}

void CWBCanvasWnd::SetFont(WBColor color, const WBLogFont& font)
{
    m_engine->SetFont(color, font);
    SetTextBoxStyle(font, color);
}

// --- bars, lock ---

void CWBCanvasWnd::SetPageCount(int count)
{
    if (m_pageBar)
        m_pageBar->SetPageCount(count);
}

void CWBCanvasWnd::SetCurrentPage(int number)
{
    if (m_pageBar)
        m_pageBar->SetCurrentPage(number);
}

void CWBCanvasWnd::TreeChanged()
{
    // The tree is filled again from the start on every change. The tree's pointer also vouches for
    // the engine: the engine is made before it, and CloseBoard clears the pointer before it lets
    // the engine go.
    if (m_pageTree)
        m_pageTree->Rebuild(m_engine->Tree());
}

void CWBCanvasWnd::SetLocked(bool locked)
{
    // A running drag gives the mouse back first; otherwise a disabled window would go on holding
    // it.
    ConfineMouse(false);
    Enable(!locked);
    // A screen selection ends on unlocking too, not just on locking.
    if (m_selector)
        m_selector->Hide();
    if (m_toolBar) {
        m_toolBar->SetLocked(locked);
        m_toolBar->Enable(!locked);
    }
    // The bars may have been moved out of this window, and disabling the canvas would then not
    // reach them, so they are switched one by one.
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_pageTree, m_pageBar, m_colorBar})
        if (w)
            w->Enable(!locked);
}

void CWBCanvasWnd::MessageBox(const std::wstring& text, const std::wstring& title)
{
    wxMessageBox(text, title, wxOK | wxICON_INFORMATION, this);
}

// --- menu, dialogs, capture ---

int CWBCanvasWnd::TrackMenu(const std::vector<WBMenuItem>& items, WBPoint client)
{
    wxMenu menu;
    for (const WBMenuItem& it : items) {
        // The id 0 stands for a separator, which leaves 0 free as the answer for a menu closed
        // without a choice.
        if (it.id == 0) {
            menu.AppendSeparator();
            continue;
        }
        wxMenuItem* m = it.id == kMenuToolBar ? menu.AppendCheckItem(it.id, it.text) : menu.Append(it.id, it.text);
        m->Enable(it.enabled);
        // wx allows Check on checkable items alone, and here that is the tool bar entry.
        if (m->IsCheckable())
            m->Check(it.checked);
    }
    m_cursorOverride = false;
    const int chosen = GetPopupMenuSelectionFromUser(menu, wxPoint(client.x, client.y));
    return chosen == wxID_NONE ? 0 : chosen;
}

bool CWBCanvasWnd::AskPath(WBPathDialog kind, std::wstring& path)
{
    wxString filter;
    long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    // Stays empty for the kinds that open a file, so that neither the "*." name nor the added
    // ending below applies to them.
    wxString ext;
    switch (kind) {
    case WBPathDialog::OpenBoard:
        filter = L"白板文件 (*.wtb)|*.wtb";
        break;
    case WBPathDialog::SaveBoard:
        filter = L"WB (*.wtb)|*.wtb|All files (*.*)|*.*";
        style = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
        ext = L"wtb";
        break;
    case WBPathDialog::SavePageImage:
    case WBPathDialog::SaveAllImages:
        filter = L"位图文件 (*.bmp)|*.bmp";
        style = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
        ext = L"bmp";
        break;
    case WBPathDialog::InsertPicture:
        filter = L"支持文件 (*.bmp,*.jpg,*.jpeg,*.gif)|*.bmp;*.jpg;*.jpeg;*.gif";
        break;
    case WBPathDialog::ShareDocument:
        filter =
            L"支持文件 (*.doc,*.docx,*.ppt,*.xls,*.xlsx,*.pdf,*.bmp,*.jpg,*.jpeg,*.gif,*.png)|"
            L"*.doc;*.docx;*.ppt;*.xls;*.xlsx;*.pdf;*.bmp;*.jpg;*.jpeg;*.gif;*.png";
        break;
    }
    CFileDialog dlg(this, style, filter, wxString(), ext.empty() ? wxString() : L"*." + ext);
    // When the user cancels, path keeps the value it came with.
    if (dlg.ShowModal() != wxID_OK)
        return false;
    path = dlg.GetPath().ToStdWstring();
    // An answer equal to the whole path is read as a name without an extension. When saving a
    // board, "lesson" then becomes "lesson.wtb", while "lesson.wtb" stays.
    if (!ext.empty() && GetFileExtension(path) == path)
        path += L"." + ext.ToStdWstring();
    return true;
}

void CWBCanvasWnd::StartCapture()
{
    if (m_selector)
        m_selector->Begin();
}

void CWBCanvasWnd::HideCapture()
{
    if (m_selector)
        m_selector->Hide();
}

// --- clipboard ---

bool CWBCanvasWnd::GetClipboardFormats(std::vector<std::string>& formats)
{
    // The answer is false just when there is no clipboard; one without usable formats gives true
    // and an empty list.
    formats.clear();
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!cb)
        return false;
    GdkAtom* targets = nullptr;
    gint n = 0;
    // GTK runs its main loop while it waits for the owner of the clipboard, so other events may be
    // handled during this call.
    if (!gtk_clipboard_wait_for_targets(cb, &targets, &n))
        return true;  // an empty clipboard offers nothing
    for (gint i = 0; i < n; ++i) {
        gchar* name = gdk_atom_name(targets[i]);
        const std::string f = FormatOfTarget(name ? name : "");
        g_free(name);
        // Several targets can stand for one format, such as UTF8_STRING and STRING for text, so a
        // name may be in the list more than once.
        if (!f.empty())
            formats.push_back(f);
    }
    g_free(targets);
    return true;
}

bool CWBCanvasWnd::ReadClipboard(const std::string& format, WBClipData& data)
{
    // Opens the clipboard and closes it again on each way out of the method.
    wxClipboardLocker lock;
    if (!lock)
        return false;
    if (format == kClipText) {
        wxTextDataObject text;
        if (!wxTheClipboard->GetData(text))
            return false;
        data.text = PW2A(text.GetText().ToStdWstring());
        return true;
    }
    if (format == kClipBitmap) {
        wxBitmapDataObject bitmap;
        // The read can succeed and still leave no usable bitmap, so both are tested.
        if (!wxTheClipboard->GetData(bitmap) || !bitmap.GetBitmap().IsOk())
            return false;
        data.bitmap = ImageToBitmap(bitmap.GetBitmap().ConvertToImage());
        return static_cast<bool>(data.bitmap);
    }
    // A format that is neither text nor bitmap is read as the board's own shape data.
    wxCustomDataObject shape{wxDataFormat(kClipShape)};
    if (!wxTheClipboard->GetData(shape))
        return false;
    const auto* p = static_cast<const std::uint8_t*>(shape.GetData());
    // The bytes are copied out, since the data object ends with this method.
    data.bytes.assign(p, p + shape.GetSize());
    return true;
}

bool CWBCanvasWnd::WriteClipboard(const std::string& format, const std::vector<std::uint8_t>& bytes)
{
    wxClipboardLocker lock;
    if (!lock)
        return false;
    auto* obj = new wxCustomDataObject(wxDataFormat(format));
    obj->SetData(bytes.size(), bytes.data());
    // The clipboard takes ownership of obj, so it is not deleted here; its bytes are a copy made
    // by SetData, and the caller's vector may go.
    return wxTheClipboard->SetData(obj);
}
