/*
 * Puts a window around CFolderTabModel: the model holds tabs, selection and scroll position, and
 * this code paints them and feeds it mouse and button input. The model answers input with a notify
 * record, which Send turns into a synchronous event for the parent; the parent then selects a tab
 * by calling SetCurSel. Create must run before the strip is used as a window, since it supplies
 * the fonts, the text measuring and the event bindings. Flash timers are kept by tab uid, and an
 * in-place edit box handles renaming.
 */
#include "FolderTabCtrl.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "FolderButton.h"
#include "skin/SkinApi.h"
#include "ui/ControlTable.h"
#include "ui/Gdi.h"

wxDEFINE_EVENT(wxEVT_FOLDERTAB_NOTIFY, CFolderTabNotifyEvent);

namespace {
constexpr int kRenameEditId = 5555;
}

CFolderTabNotifyEvent::CFolderTabNotifyEvent(wxEventType type, const tagFOLDERTAB_NOTIFY& record)
    : wxCommandEvent(type, static_cast<int>(record.idFrom)), m_record(record)
{
    // The strip is the event's source object, so a handler can find it without reading the record.
    SetEventObject(record.hwndFrom);
}

CFolderTabCtrl::CFolderTabCtrl() = default;

CFolderTabCtrl::~CFolderTabCtrl()
{
    // The timer handlers hold a pointer to this strip, so the timers are stopped before anything
    // is torn down.
    for (auto& [uid, timer] : m_flash)
        timer->Stop();
}

bool CFolderTabCtrl::Create(long windowStyle, const CRect& rect, wxWindow* parent, UINT id, std::uint32_t stripStyle)
{
    if (!parent)
        return false;
    if (!wxWindow::Create(parent, static_cast<wxWindowID>(id), wxPoint(rect.left, rect.top),
                          wxSize(rect.Width(), rect.Height()), windowStyle | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE))
        return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(ToWx(kFolderBackColour));
    m_normal = MakeFont(CFontSpec{L"Tahoma", 11, 400});
    m_bold = MakeFont(CFontSpec{L"Tahoma", 11, 700});
    // SetMeasure lays out at once any tabs already in the model, so the fonts must exist by now.
    // Widths are taken in the normal font even for the selected tab, which is drawn bold, so
    // changing the selection does not move the tabs.
    m_model.SetMeasure([this](const std::wstring& text) {
        wxClientDC dc(this);
        dc.SetFont(m_normal);
        const wxSize ext = dc.GetTextExtent(text.empty() ? wxString() : wxString(text));
        return CSize(ext.x, ext.y);
    });
    m_model.SetStyle(stripStyle);
    if (stripStyle & FTS_BUTTONS) {
        // The button ids 1 to 4 are also the model's scroll commands, so OnCommand can pass them
        // on unchanged.
        for (int i = 0; i < 4; ++i)
            m_buttons[i] = new CFolderButton(this, i + 1, [this](int cmd) { OnCommand(static_cast<UINT>(cmd)); });
    }
    Bind(wxEVT_PAINT, &CFolderTabCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &CFolderTabCtrl::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CFolderTabCtrl::OnMouse, this);
    Bind(wxEVT_RIGHT_DOWN, &CFolderTabCtrl::OnMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &CFolderTabCtrl::OnMouse, this);
    wxSizeEvent size;
    // Called by hand because the size event of the window's creation may have come before the
    // handler was bound; this puts the buttons in place.
    OnSize(size);
    return true;
}

bool CFolderTabCtrl::CreateFromStatic(UINT id, wxWindow* parent, std::uint32_t stripStyle)
{
    wxWindow* placeholder = parent ? GetDlgItem(parent, id) : nullptr;
    if (!placeholder)
        return false;
    // The rectangle is read before the placeholder is destroyed, and the placeholder goes first so
    // that two controls never share the id. Only its position and width are kept.
    const wxRect r = placeholder->GetRect();
    placeholder->Destroy();
    return Create(0, CRect(r.x, r.y, r.x + r.width, r.y + kFolderScrollMetric), parent, id, stripStyle);
}

bool CFolderTabCtrl::LoadTabs(UINT stringId)
{
    const std::wstring lines = GetSkinString(stringId);
    if (lines.empty())
        return false;
    // The lines are added after the tabs already there; nothing is cleared first.
    m_model.AddTabsFromLines(lines);
    Changed();
    return true;
}

void CFolderTabCtrl::Changed()
{
    m_model.RecalcLayout();
    Refresh();
}

int CFolderTabCtrl::AddTab(void* item, int kind, const std::wstring& text)
{
    const int index = m_model.AddTab(item, kind, text);
    Refresh();
    return index;
}

bool CFolderTabCtrl::SetTab(int index, void* item, int kind, const std::wstring& text)
{
    const bool ok = m_model.SetTab(index, item, kind, text);
    Refresh();
    return ok;
}

bool CFolderTabCtrl::RemoveTab(void* item)
{
    // The uid has to be read while the tab still exists. Erasing the map entry destroys the timer
    // and so stops the flashing. An unknown item gives index -1, for which GetTab returns null.
    const int index = m_model.FindTabByData(item);
    if (const CFolderTabItem* tab = m_model.GetTab(index))
        m_flash.erase(tab->uid);
    const bool ok = m_model.RemoveTab(item);
    Refresh();
    return ok;
}

// Selects without notifying the parent. An index out of range returns -1 and keeps the old
// selection.
int CFolderTabCtrl::SetCurSel(int index)
{
    const int result = m_model.SetCurSel(index);
    if (result >= 0)
        Refresh();
    return result;
}

// Each flashing tab has its own timer, found by the tab's uid: a timer never
// flashes a different tab after tabs before it were removed.
void CFolderTabCtrl::FlashTab(int index, bool on)
{
    const CFolderTabItem* tab = m_model.GetTab(index);
    if (!tab)
        return;
    const std::uint32_t uid = tab->uid;
    m_model.FlashTab(index, on);
    if (on) {
        // An unknown uid creates an empty entry, which is filled below. A tab that is already
        // flashing keeps its timer, and Start only begins the interval again.
        auto& timer = m_flash[uid];
        if (!timer) {
            timer = std::make_unique<wxTimer>();
            // A timer made without an owner sends its events to itself, so the handler is bound on
            // the timer. It captures the uid because an index may shift.
            timer->Bind(wxEVT_TIMER, [this, uid](wxTimerEvent&) { OnFlashTimer(uid); });
        }
        timer->Start(200);
    } else {
        m_flash.erase(uid);
        Refresh();
    }
}

void CFolderTabCtrl::OnFlashTimer(std::uint32_t uid)
{
    const int index = m_model.FindTabByUid(uid);
    if (index < 0) {
        m_flash.erase(uid);
        return;
    }
    // The model returns false for a tab scrolled out to the left, which saves a repaint that would
    // show nothing.
    if (m_model.OnFlashTimer(index))
        Refresh();
}

void CFolderTabCtrl::OnSize(wxSizeEvent& ev)
{
    const int h = GetClientSize().y;
    for (int i = 0; i < 4; ++i) {
        if (m_buttons[i]) {
            // The buttons are squares as high as the strip: at a height of 16 they stand at 0, 16,
            // 32 and 48. The model reserves 4 * kFolderScrollMetric for them, so they fill that
            // space exactly when the strip is kFolderScrollMetric high.
            m_buttons[i]->SetSize(i * h, 0, h, h);
            m_buttons[i]->Enable();
        }
    }
    Refresh();
    ev.Skip();
}

void CFolderTabCtrl::DrawTab(wxDC& dc, const CFolderTabItem& tab, bool selected, int offset)
{
    CRect r = tab.rect;
    // Tab rectangles are stored without scrolling or button space; the offset turns them into
    // window positions.
    r.OffsetRect(offset, 0);
    // The trapezoid is wide at the top and narrow at the bottom, because the tabs hang down from
    // the page above the strip.
    const wxPoint pts[4] = {{r.left, r.top}, {r.left + kTabOverlap, r.bottom}, {r.right - 9, r.bottom}, {r.right - 1, r.top}};
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(selected ? *wxWHITE : ToWx(kFolderBackColour)));
    dc.DrawPolygon(4, pts, 0, 0, wxWINDING_RULE);
    const wxColour shadow = ToWx(GetSysColour(SysColour::ButtonShadow));
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(r.left, r.top, r.left + kTabOverlap, r.bottom - 1);
    dc.SetPen(wxPen(shadow));
    dc.DrawLine(r.left + kTabOverlap, r.bottom - 1, r.right - 9, r.bottom - 1);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(r.right - 9, r.bottom - 1, r.right - 1, r.top - 1);
    if (!selected) {
        dc.SetPen(wxPen(shadow));
        dc.DrawLine(r.right - 10, r.bottom - 1, r.right - 2, r.top - 1);
    }
    COLORREF text = GetSysColour(SysColour::WindowText);
    // A flash colour of 0 means that no tick has come yet, so the normal text colour stays.
    if (tab.flashing && tab.flashColour != 0)
        text = tab.flashColour;
    dc.SetFont(selected ? m_bold : m_normal);
    dc.SetTextForeground(ToWx(text));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // The label keeps 10 pixels clear of each slanted side and 1 at top and bottom: a tab of 80 by
    // 16 leaves 60 by 14.
    const wxRect box(r.left + 10, r.top + 1, r.Width() - 20, r.Height() - 2);
    dc.DrawLabel(wxString(tab.text), box, wxALIGN_CENTER);
}

void CFolderTabCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize sz = GetClientSize();
    dc.SetBackground(wxBrush(ToWx(kFolderBackColour)));
    dc.Clear();
    const int offset = m_model.GetScrollOffset();
    const int reserved = m_model.GetReservedWidth();
    // Keeps tabs that are scrolled to the left from being painted into the space reserved for the
    // buttons.
    dc.SetClippingRegion(reserved, 0, sz.x - reserved, sz.y);
    const int sel = m_model.GetCurSel();
    for (int i = 0; i < m_model.GetItemCount(); ++i) {
        if (i != sel)
            DrawTab(dc, *m_model.GetTab(i), false, offset);
    }
    // The selected tab is drawn last so that it covers the overlapping edges of its neighbours.
    // With no valid selection GetTab returns null and the top line below is drawn unbroken.
    const CFolderTabItem* selected = m_model.GetTab(sel);
    if (selected)
        DrawTab(dc, *selected, true, offset);
    dc.DestroyClippingRegion();
    // The strip's top line, broken where the selected tab joins the page.
    dc.SetPen(*wxBLACK_PEN);
    if (selected) {
        // Both ends are held at the reserved edge. With 64 reserved and an offset of 64, a tab
        // from 50 to 110 leaves a gap from 114 to 174; a tab scrolled out completely gives l == r
        // and so no gap.
        const int l = std::max(reserved, selected->rect.left + offset);
        const int r = std::max(reserved, selected->rect.right + offset);
        dc.DrawLine(reserved, 0, l, 0);
        dc.DrawLine(r, 0, sz.x, 0);
    } else {
        dc.DrawLine(reserved, 0, sz.x, 0);
    }
    if (m_model.GetStyle() & FTS_BORDER) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(0, 0, sz.x, sz.y);
    }
}

void CFolderTabCtrl::Send(const CFolderTabNotify& n)
{
    // Code 0 is the model's way of saying that there is nothing to report, so callers can pass on
    // its answers unchecked.
    if (n.code == 0)
        return;
    tagFOLDERTAB_NOTIFY rec;
    rec.hwndFrom = this;
    rec.idFrom = static_cast<UINT>(GetId());
    rec.code = n.code;
    rec.iItem = n.item;
    rec.text = n.text;
    CFolderTabNotifyEvent ev(wxEVT_FOLDERTAB_NOTIFY, rec);
    ev.SetEventObject(this);
    // ProcessEvent runs the parent's handler before it returns, so the tabs or the selection may
    // have changed when Send comes back.
    if (wxWindow* parent = GetParent())
        parent->GetEventHandler()->ProcessEvent(ev);
}

void CFolderTabCtrl::OnMouse(wxMouseEvent& ev)
{
    const CPoint p(ev.GetX(), ev.GetY());
    if (ev.GetEventType() == wxEVT_LEFT_DCLICK)
        Send(m_model.OnLButtonDblClk());
    else if (ev.GetEventType() == wxEVT_RIGHT_DOWN)
        Send(m_model.OnRButtonDown(p));
    else
        Send(m_model.OnLButtonDown(p));
}

void CFolderTabCtrl::OnCommand(UINT id)
{
    // Scroll commands are tried first, then rename; the rest goes to the model, whose empty answer
    // for an unknown id makes Send do nothing. After a scroll all the buttons are enabled, even at
    // either end of the row.
    if (m_model.OnScrollCommand(id)) {
        for (CFolderButton* b : m_buttons) {
            if (b)
                b->Enable();
        }
        Refresh();
        return;
    }
    if (id == FTC_RENAME) {
        StartRename();
        return;
    }
    Send(m_model.OnNotifyCommand(id));
}

void CFolderTabCtrl::StartRename()
{
    CRect r;
    // Only one edit box can be open. GetRenameRect also fails when renaming is off or no tab is
    // selected, so the tab fetched below is not null.
    if (m_edit || !m_model.GetRenameRect(r))
        return;
    const CFolderTabItem* tab = m_model.GetTab(m_model.GetCurSel());
    m_editAccepted = false;
    m_edit = new wxTextCtrl(this, kRenameEditId, wxString(tab->text), wxPoint(r.left, r.top),
                            wxSize(r.Width(), r.Height()), wxTE_PROCESS_ENTER | wxBORDER_NONE);
    m_edit->SetMaxLength(kRenameLimit);
    m_edit->SetInsertionPointEnd();
    m_edit->SetFocus();
    // The hook sees Enter and Escape before dialog navigation can take them. EndRename destroys
    // the edit box, so it is posted and not called from the box's own handler.
    m_edit->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& ev) {
        if (ev.GetKeyCode() == WXK_RETURN || ev.GetKeyCode() == WXK_NUMPAD_ENTER) {
            m_editAccepted = true;
            CallAfter([this] { EndRename(); });
        } else if (ev.GetKeyCode() == WXK_ESCAPE) {
            CallAfter([this] { EndRename(); });
        } else {
            ev.Skip();
        }
    });
    // Losing the focus ends the rename without accepting it, unless Enter has already set
    // m_editAccepted.
    m_edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& ev) {
        ev.Skip();
        CallAfter([this] { EndRename(); });
    });
}

void CFolderTabCtrl::EndRename()
{
    if (!m_edit)
        return;
    wxTextCtrl* edit = m_edit;
    // Cleared before Destroy because Enter and the loss of focus can each post an EndRename; the
    // second one finds no edit box and returns.
    m_edit = nullptr;
    const std::wstring text = edit->GetValue().ToStdWstring();
    edit->Destroy();
    if (m_editAccepted) {
        m_editAccepted = false;
        const CFolderTabNotify n = m_model.FinishRename(text);
        if (GetParent())
            GetParent()->Refresh();
        Refresh();
        // Sent last, when the model already holds the new text and the edit box is detached.
        Send(n);
    }
}
