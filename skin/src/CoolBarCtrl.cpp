/*
 * Runs a bar of buttons, separators and text items: it keeps the item list, works out positions,
 * follows the mouse and paints. Setters on an item mark it as changed and ask the bar to repaint;
 * without a bar window that does nothing, so a bar can be filled before Create. Mouse and timer
 * input moves two pointers into the item list, the hot and the pressed item, which PaintItem turns
 * into looks. Positions are not stored: painting and hit testing both ask Layout. A click ends as
 * a queued menu event for the owner.
 */
#include "skin/CoolBarCtrl.h"

#include <wx/app.h>
#include <wx/dcmemory.h>

#include "CoolBarWnd.h"
#include "skin/SkinApi.h"
#include "skin/SkinMenuPainter.h"
#include "skin/SkinPopupMenu.h"
#include "skin/SkinResources.h"
#include "skin/SkinStore.h"

namespace {

COLORREF Colour(const wchar_t* key)
{
    return SkinResources().GetColour(key);
}

}  // namespace

// ID 0 is a separator and ID_RIGHTALIGN a marker for Layout. Other items start as picture plus 9,
// so 25 for a 16 pixel picture, until SetText measures them.
CCoolBarItem::CCoolBarItem(CCoolBarCtrl* owner, UINT id, int imageSize)
    : m_nID(id), m_nImageSize(imageSize), m_pOwner(owner)
{
    if (id == 0)
        m_nWidth = 7;
    else if (id == ID_RIGHTALIGN)
        m_nWidth = 0;
    else
        m_nWidth = imageSize + 9;
}

void CCoolBarItem::Enable(bool on)
{
    if (m_bEnabled != on) {
        m_bEnabled = on;
        m_bChanged = true;
        Changed();
    }
}

void CCoolBarItem::SetCheck(int check)
{
    const bool checked = check == 1;
    if (m_bChecked != checked) {
        m_bChecked = checked;
        m_bChanged = true;
        Changed();
    }
}

void CCoolBarItem::SetText(const wchar_t* text)
{
    // Null counts as empty text. The same text returns early, so the width is not measured again.
    const std::wstring t = text ? text : L"";
    if (t == m_sText)
        return;
    m_sText = t;
    m_bChanged = true;
    RecalcWidth();
    Changed();
}

void CCoolBarItem::Changed()
{
    if (m_pOwner && m_pOwner->GetBarWindow())
        m_pOwner->OnUpdated();
}

// The width is the item's length along the bar, so on a vertical bar it is a height. On a
// horizontal bar, a 16 pixel picture with text 30 wide needs 16 + 30 + 13 = 59, or 30 + 13 = 43
// with the text below; text alone needs 30 + 9 = 39.
void CCoolBarItem::RecalcWidth()
{
    const bool bold = m_pOwner && m_pOwner->IsBold();
    const CSize ext = MeasureText(SkinResources().GetFontSpec(bold ? CSkinResources::FontBold : CSkinResources::FontNormal), m_sText);
    const bool image = m_nImage >= 0;
    if (m_pOwner && m_pOwner->IsVertical()) {
        m_nWidth = image ? m_nImageSize + 13 : 9;
        if (m_textBelow)
            m_nWidth += ext.cy;
    } else if (image) {
        m_nWidth = m_textBelow ? ext.cx + 13 : m_nImageSize + ext.cx + 13;
    } else {
        m_nWidth = ext.cx + 9;
    }
}

void CCoolBarItem::Show(bool show)
{
    if (m_bVisible != show) {
        m_bVisible = show;
        m_bChanged = true;
        Changed();
    }
}

void CCoolBarItem::SetImage(UINT commandId)
{
    const int image = SkinResources().ImageForID(commandId, m_nImageSize == 16 ? 16 : 32);
    if (image != m_nImage) {
        m_nImage = image;
        m_bChanged = true;
        Changed();
    }
}

void CCoolBarItem::SetTip(const wchar_t* tip)
{
    const std::wstring t = tip ? tip : L"";
    if (t != m_sTip) {
        m_sTip = t;
        m_bChanged = true;
    }
}

void CCoolBarItem::SetTextColour(COLORREF colour)
{
    if (colour != m_crText) {
        m_crText = colour;
        m_bChanged = true;
        Changed();
    }
}


// A position outside 0 to count - 1 appends the item. The bar owns it; the returned pointer holds
// until the items are cleared, also when others are inserted, since only the owning pointers move.
CCoolBarItem* CCoolBarCtrl::Add(UINT id, int imageSize, const wchar_t* text, int position)
{
    auto item = std::make_unique<CCoolBarItem>(this, id, imageSize);
    CCoolBarItem* raw = item.get();
    if (position >= 0 && position < GetCount())
        m_items.insert(m_items.begin() + position, std::move(item));
    else
        m_items.push_back(std::move(item));
    // The picture is set before the text, because SetText measures the width and counts the
    // picture in.
    if (id != 0 && id != ID_RIGHTALIGN)
        raw->m_nImage = SkinResources().ImageForID(id, imageSize == 16 ? 16 : 32);
    if (text)
        raw->SetText(text);
    OnUpdated();
    return raw;
}

void CCoolBarCtrl::Copy(const CCoolBarCtrl* source)
{
    // The bar is emptied first, so source must be another bar; null just leaves this one empty.
    Clear();
    if (!source)
        return;
    m_vertical = source->m_vertical;
    for (const auto& src : source->m_items) {
        auto item = std::make_unique<CCoolBarItem>(this, src->m_nID, src->m_nImageSize);
        item->m_bVisible = src->m_bVisible;
        item->m_bEnabled = src->m_bEnabled;
        item->m_bChecked = src->m_bChecked;
        item->m_crText = src->m_crText;
        // This width stays for items without text, which are not measured again below.
        item->m_nWidth = src->m_nWidth;
        item->m_textBelow = src->m_textBelow;
        item->m_sTip = src->m_sTip;
        if (src->m_nID != 0 && src->m_nID != ID_RIGHTALIGN)
            item->m_nImage = SkinResources().ImageForID(src->m_nID, src->m_nImageSize == 16 ? 16 : 32);
        CCoolBarItem* raw = item.get();
        m_items.push_back(std::move(item));
        // Set again so that the width follows this bar's font.
        if (!src->m_sText.empty()) {
            raw->m_sText.clear();
            raw->SetText(src->m_sText.c_str());
        }
    }
    OnUpdated();
}

void CCoolBarCtrl::Clear()
{
    m_watermark = nullptr;
    ClearItems();
}

void CCoolBarCtrl::ClearItems()
{
    m_items.clear();
    // Both point into the list just cleared and would dangle at the next paint or mouse move.
    m_pressed = nullptr;
    m_hot = nullptr;
    OnUpdated();
}

void CCoolBarCtrl::OnSkinUnloading()
{
    // A bitmap of the skin store must not be kept past the unloading, so it is dropped; one set
    // from elsewhere stays.
    if (m_watermark && SkinStore().OwnsBitmap(m_watermark))
        m_watermark = nullptr;
}

CCoolBarItem* CCoolBarCtrl::GetIndex(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

CCoolBarItem* CCoolBarCtrl::GetID(UINT id) const
{
    for (const auto& item : m_items) {
        if (item->m_nID == id)
            return item.get();
    }
    return nullptr;
}

int CCoolBarCtrl::GetIndexForID(UINT id) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (m_items[static_cast<size_t>(i)]->m_nID == id)
            return i;
    }
    return -1;
}

void CCoolBarCtrl::SetCheck(UINT id)
{
    // Works like a radio group: items with this ID are checked and the rest cleared. An ID that is
    // not on the bar clears them all.
    for (const auto& item : m_items)
        item->SetCheck(item->m_nID == id ? 1 : 0);
    OnUpdated();
}

void CCoolBarCtrl::SetBold(bool bold)
{
    m_bold = bold;
    OnUpdated();
}

void CCoolBarCtrl::SetAlignVert(bool vertical)
{
    m_vertical = vertical;
    OnUpdated();
}

CCoolBarCtrl::~CCoolBarCtrl()
{
    SkinStore().RemoveListener(this);
    if (m_wnd) {
        // The window got a pointer to this bar in Create, so it is detached before it is
        // destroyed.
        m_wnd->Detach();
        m_wnd->Destroy();
        m_wnd = nullptr;
    }
}

bool CCoolBarCtrl::Create(wxWindow* parent, UINT style, UINT id)
{
    if (m_wnd || !parent)
        return false;
    m_style = style | CBRS_BORDER_3D;
    m_ctrlId = id;
    m_wnd = new CCoolBarWnd(parent, id, this);
    SkinStore().AddListener(this);
    const wxSize s = m_wnd->GetClientSize();
    m_size = CSize(s.x, s.y);
    return true;
}

wxWindow* CCoolBarCtrl::GetBarWindow() const
{
    return m_wnd;
}

void CCoolBarCtrl::OnUpdated()
{
    Repaint();
}

void CCoolBarCtrl::SetOwner(wxWindow* owner)
{
    m_owner = owner;
}

wxWindow* CCoolBarCtrl::GetOwner() const
{
    if (m_owner)
        return m_owner;
    return m_wnd ? m_wnd->GetParent() : nullptr;
}

void CCoolBarCtrl::SetBarSize(CSize size)
{
    m_size = size;
}

void CCoolBarCtrl::Repaint(bool now)
{
    if (!m_wnd)
        return;
    m_wnd->Refresh(false);
    if (now)
        m_wnd->Update();
}

void CCoolBarCtrl::PrepareRect(CRect* rect) const
{
    *rect = CRect(0, 0, m_size.cx, m_size.cy);
    if (m_style & CBRS_BORDER_LEFT)
        rect->left += 2;
    if (m_style & CBRS_BORDER_TOP)
        rect->top += 2;
    if (m_style & CBRS_BORDER_RIGHT)
        rect->right -= 2;
    if (m_style & CBRS_BORDER_BOTTOM)
        rect->bottom -= 2;
    // A borderless bar of 420 by 26 leaves 2, 1, 418, 25 for the items; each border flag takes 2
    // more on its side.
    rect->DeflateRect(2, 1, 2, 1);
}

// Gives one rectangle for each item, at the same index as in m_items. Hidden items and the first
// visible right-align marker keep the default one.
std::vector<CRect> CCoolBarCtrl::Layout() const
{
    CRect area;
    PrepareRect(&area);
    std::vector<CRect> rects(m_items.size());
    int pos = m_vertical ? area.top : area.left;
    const int end = m_vertical ? area.bottom : area.right;
    bool aligned = false;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const CCoolBarItem& item = *m_items[i];
        if (!item.m_bVisible)
            continue;
        if (item.m_nID == ID_RIGHTALIGN && !aligned) {
            aligned = true;
            // At the marker the visible items after it are summed and pushed against the end. With
            // pos 34, rest 25 and end 418 the next item starts at 393. If they do not fit, they
            // simply follow on. Only the first visible marker has this effect.
            int rest = 0;
            for (size_t k = i + 1; k < m_items.size(); ++k) {
                if (m_items[k]->m_bVisible)
                    rest += m_items[k]->m_nWidth;
            }
            if (pos + rest <= end)
                pos = end - rest;
            continue;
        }
        rects[i] = m_vertical ? CRect(area.left, pos, area.right, pos + item.m_nWidth)
                              : CRect(pos, area.top, pos + item.m_nWidth, area.bottom);
        pos += item.m_nWidth;
    }
    return rects;
}

bool CCoolBarCtrl::GetItemRect(const CCoolBarItem* item, CRect* rect) const
{
    if (!item || !rect || !item->m_bVisible)
        return false;
    const std::vector<CRect> rects = Layout();
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == item) {
            *rect = rects[i];
            return true;
        }
    }
    return false;
}

CCoolBarItem* CCoolBarCtrl::HitTest(CPoint point, CRect* itemRect, bool separators) const
{
    const std::vector<CRect> rects = Layout();
    for (size_t i = 0; i < m_items.size(); ++i) {
        CCoolBarItem* item = m_items[i].get();
        if (!item->m_bVisible || !rects[i].PtInRect(point))
            continue;
        // The rectangle is filled in even for a separator that is then reported as no hit.
        // Disabled items do count as hits, so OnLButtonDown tests for them itself.
        if (itemRect)
            *itemRect = rects[i];
        if (item->m_nID == 0 && !separators)
            return nullptr;
        return item;
    }
    return nullptr;
}

void CCoolBarCtrl::SetWatermark(HBITMAP bitmap, bool keepOld)
{
    // The old bitmap is deleted unless it is set again, belongs to the skin store or is to be
    // kept. A caller that still uses the old one must pass keepOld.
    if (m_watermark && m_watermark != bitmap && !keepOld && !SkinStore().OwnsBitmap(m_watermark))
        delete m_watermark;
    m_watermark = bitmap;
    Repaint();
}

CCoolBarItem* CCoolBarCtrl::HotFor(CPoint point) const
{
    CCoolBarItem* hit = HitTest(point);
    // While an item is pressed, no other item lights up; moving back onto it lights it again.
    if (m_pressed && hit != m_pressed)
        return nullptr;
    return hit;
}

void CCoolBarCtrl::SetHot(CCoolBarItem* item)
{
    if (item == m_hot)
        return;
    m_hot = item;
    Repaint();
    if (m_wnd)
        m_wnd->ShowTip(item ? wxString(GetToolTipText(*item)) : wxString());
}

void CCoolBarCtrl::SetHoverTimer(bool on)
{
    m_hoverTimer = on;
    if (m_wnd)
        m_wnd->SetHoverTimer(on);
}

void CCoolBarCtrl::Capture(bool on)
{
    if (!m_wnd)
        return;
    if (on && !m_wnd->HasCapture())
        m_wnd->CaptureMouse();
    else if (!on && m_wnd->HasCapture())
        m_wnd->ReleaseMouse();
}

void CCoolBarCtrl::OnMouseMove(CPoint point)
{
    SetHot(HotFor(point));
    // The hover timer is what takes the hot look away once the mouse has left, so the first move
    // starts it.
    if (!m_hoverTimer)
        SetHoverTimer(true);
}

void CCoolBarCtrl::OnHoverTimer(CPoint point, bool cursorInBar, bool topLevelEnabled)
{
    if (m_menuLook && m_pressed)
        return;
    // Once the mouse has left, or the top-level window is disabled, the timer stops itself; the
    // next mouse move starts it again.
    if (cursorInBar && topLevelEnabled) {
        SetHot(HotFor(point));
        return;
    }
    SetHoverTimer(false);
    SetHot(nullptr);
}

void CCoolBarCtrl::OnLButtonDown(CPoint point)
{
    CCoolBarItem* hit = HitTest(point);
    if (!hit || !hit->m_bEnabled)
        return;
    m_pressed = hit;
    m_hot = hit;
    Capture(true);
    Repaint();
}

void CCoolBarCtrl::OnLButtonUp(CPoint point)
{
    if (!m_pressed)
        return;
    Capture(false);
    CCoolBarItem* pressed = m_pressed;
    // Cleared before the repaint, so that the item no longer shows as pressed. The command goes
    // out only if the button is released over the item it went down on.
    m_pressed = nullptr;
    SetHot(HitTest(point));
    Repaint();
    if (m_hot == pressed)
        PostBarCommand(pressed->m_nID, 0);
}

void CCoolBarCtrl::OnRButtonDown()
{
    if (m_pressed || m_hot) {
        m_pressed = nullptr;
        SetHot(nullptr);
        Capture(false);
        Repaint();
    }
}

void CCoolBarCtrl::OnCaptureLost()
{
    // An open drop menu keeps its item pressed through the loss of the capture; ThrowMenu clears
    // it later.
    if (m_pressed && !m_menuLook) {
        m_pressed = nullptr;
        Repaint();
    }
}

bool CCoolBarCtrl::OnKeyDown(int key)
{
    // Both keys are reported under the bar's own ID, not an item's; the code tells them apart,
    // with 0 for Return.
    if (key == VK_RETURN) {
        PostBarCommand(m_ctrlId, 0);
        return true;
    }
    if (key == VK_ESCAPE) {
        PostBarCommand(m_ctrlId, COOLBAR_ESCAPE);
        return true;
    }
    return false;
}

void CCoolBarCtrl::PostBarCommand(UINT id, int code)
{
    wxWindow* target = GetOwner();
    if (!target)
        return;
    auto* ev = new wxCommandEvent(wxEVT_MENU, static_cast<int>(id));
    ev->SetInt(code);
    ev->SetEventObject(m_wnd);
    // The event is queued, not handled here, so a handler may rebuild the bar without pulling
    // items away from the running mouse code. The queue takes over and deletes the event.
    target->GetEventHandler()->QueueEvent(ev);
}

void CCoolBarCtrl::PostToBar(std::function<void()> fn)
{
    if (m_wnd)
        m_wnd->CallAfter(std::move(fn));
    else
        m_posted.push_back(std::move(fn));
}

void CCoolBarCtrl::RunPostedCalls()
{
    while (!m_posted.empty()) {
        // The list is moved out first, because a call may post more; those go to the emptied list
        // and the outer loop runs them too. A call that posts itself each time would keep the loop
        // from ending.
        auto calls = std::move(m_posted);
        m_posted.clear();
        for (auto& fn : calls)
            fn();
    }
}

CPoint CCoolBarCtrl::ScreenToBar(CPoint screen) const
{
    if (!m_wnd)
        return screen;
    const wxPoint p = m_wnd->ScreenToClient(wxPoint(screen.x, screen.y));
    return {p.x, p.y};
}

CRect CCoolBarCtrl::BarToScreen(const CRect& rect) const
{
    if (!m_wnd)
        return rect;
    const wxPoint p = m_wnd->ClientToScreen(wxPoint(rect.left, rect.top));
    return CRect(CPoint(p.x, p.y), rect.Size());
}

UINT CCoolBarCtrl::TrackDropMenu(CMenu* menu, CPoint at, const CRect& exclude, wxWindow* owner, IMenuTrackHook* hook)
{
    return TrackSkinMenu(menu, at, owner, exclude, hook);
}

// Shows a drop menu under an item and waits for the choice. With returnCommand the chosen ID is
// returned; otherwise it is queued for owner as a menu event and the result is 1, or 0 when
// nothing was chosen. A null menu or an unknown ID gives 0.
UINT CCoolBarCtrl::ThrowMenu(UINT id, CMenu* menu, wxWindow* owner, bool returnCommand, int)
{
    CCoolBarItem* item = GetID(id);
    if (!menu || !item)
        return 0;
    if (!owner)
        owner = IsGuiRunning() ? wxTheApp->GetTopWindow() : nullptr;
    if (!owner)
        owner = m_wnd;
    m_pressed = item;
    m_menuLook = true;
    Repaint(true);
    CRect rect;
    GetItemRect(item, &rect);
    rect = BarToScreen(rect);
    // An item at 100, 200, 125, 223 on the screen shrinks to 101, 202, 124, 221, so the menu opens
    // at 101, 221 with an anchor 23 wide.
    rect.DeflateRect(1, 2, 1, 2);
    SkinMenuPainter().SetDropAnchor(rect.left, rect.bottom, rect.Width());
    const UINT chosen = TrackDropMenu(menu, CPoint(rect.left, rect.bottom), rect, owner, nullptr);
    m_menuLook = m_alwaysMenuLook;
    m_pressed = nullptr;
    Repaint(true);
    if (returnCommand)
        return chosen;
    if (chosen != 0 && owner) {
        auto* ev = new wxCommandEvent(wxEVT_MENU, static_cast<int>(chosen));
        owner->GetEventHandler()->QueueEvent(ev);
    }
    return chosen != 0 ? 1 : 0;
}

void CCoolBarCtrl::OnUpdateCmdUI(const std::function<void(CCoolBarItem&)>& update)
{
    bool changed = false;
    for (const auto& item : m_items) {
        if (item->m_nID == 0 || item->m_nID == ID_RIGHTALIGN)
            continue;
        // Cleared so that the flag tells of this pass only. The enabled state is compared as well,
        // in case update writes it without Enable.
        item->m_bChanged = false;
        const bool enabled = item->m_bEnabled;
        if (update)
            update(*item);
        changed = changed || item->m_bChanged || enabled != item->m_bEnabled;
    }
    if (changed)
        Repaint();
}

const wchar_t* CCoolBarCtrl::StateWatermarkName(const CCoolBarItem& item, bool pressed, bool hot)
{
    if (item.m_nImage <= 0)
        return pressed ? L"CCoolMenuBar.Down" : hot ? L"CCoolMenuBar.Hover" : L"CCoolMenuBar.Up";
    // The order sets the rank: disabled beats pressed, pressed beats hot, and hot beats checked.
    if (!item.m_bEnabled)
        return L"CCoolbar.Disabled";
    if (pressed)
        return L"CCoolbar.Down";
    if (hot)
        return L"CCoolbar.Hover";
    return item.m_bChecked ? L"CCoolbar.Checked" : L"CCoolbar.Up";
}

// An explicit colour holds even for a disabled item; the two special values follow the state. On
// an enabled item, contrast gives black when lit and white otherwise. With the menu look a pressed
// item keeps the normal text colour.
COLORREF CCoolBarCtrl::TextColour(const CCoolBarItem& item, bool pressed, bool hot) const
{
    const bool lit = hot || pressed || item.m_bChecked;
    if (item.m_crText == COOLBAR_TEXT_CONTRAST) {
        if (!item.m_bEnabled)
            return Colour(L"system.disabled");
        return lit ? RGB(0, 0, 0) : RGB(255, 255, 255);
    }
    if (item.m_crText != COOLBAR_TEXT_AUTO)
        return item.m_crText;
    if (!item.m_bEnabled)
        return Colour(L"system.disabled");
    if (!lit || (pressed && m_menuLook))
        return Colour(L"system.text");
    return Colour(L"system.text.selected");
}

std::wstring CCoolBarCtrl::GetToolTipText(const CCoolBarItem& item)
{
    if (!item.m_sTip.empty())
        return item.m_sTip;
    // Without a tip of its own the item uses its skin string: the part after the line feed, or
    // else the text up to the first full stop or ellipsis, so "Save..." gives "Save".
    const std::wstring text = GetSkinString(item.m_nID);
    const size_t feed = text.find(L'\n');
    if (feed != std::wstring::npos)
        return text.substr(feed + 1);
    return text.substr(0, text.find_first_of(L".\u2026"));
}

void CCoolBarCtrl::DoPaint(wxDC& dc)
{
    const CRect client(0, 0, m_size.cx, m_size.cy);
    const std::vector<CRect> rects = Layout();
    if (m_watermark && m_watermark->IsOk()) {
        wxMemoryDC& buffer = SkinResources().GetBuffer(client.Width(), client.Height());
        CSkinResources::DrawWatermark(&buffer, &client, m_watermark, 0, 0);
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i]->m_bVisible && !rects[i].IsRectEmpty())
                PaintItem(buffer, *m_items[i], rects[i], true);
        }
        dc.Blit(0, 0, client.Width(), client.Height(), &buffer, 0, 0);
        return;
    }
    FillSolidRect(dc, client, Colour(L"system.base.midtone"));
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->m_bVisible && !rects[i].IsRectEmpty())
            PaintItem(dc, *m_items[i], rects[i], false);
    }
}

// With transparent set, the bar's watermark lies behind the item, so no plain background is
// painted over it. Background, text and picture follow in this order, all placed by rc, which
// shrinks or shifts on the way.
void CCoolBarCtrl::PaintItem(wxDC& dc, const CCoolBarItem& item, const CRect& rect, bool transparent) const
{
    CSkinResources& res = SkinResources();
    if (item.m_nID == 0) {
        if (const CBitmap* wm = GetSkinWatermark(L"CCoolbar.Separator")) {
            CSkinResources::DrawWatermark(&dc, &rect, wm, 0, 0);
            return;
        }
        if (!transparent)
            FillSolidRect(dc, rect, Colour(L"system.base.midtone"));
        // A line one pixel thick with 3 pixels on either side, which fills the separator width of
        // 7.
        const CRect line = m_vertical ? CRect(rect.left, rect.top + 3, rect.right, rect.top + 4)
                                      : CRect(rect.left + 3, rect.top, rect.left + 4, rect.bottom);
        FillSolidRect(dc, line, Colour(L"system.disabled"));
        return;
    }
    const bool pressed = &item == m_pressed;
    const bool hot = &item == m_hot;
    CRect rc = rect;
    if (!transparent) {
        FrameRect(dc, rc, Colour(L"system.base.midtone"));
        rc.DeflateRect(1, 1, 1, 1);
    }
    COLORREF back = CLR_NONE;
    // A skin picture for the state replaces frame and fill; back then stays CLR_NONE, which also
    // skips the fills further down.
    const CBitmap* wm = GetSkinWatermark(StateWatermarkName(item, pressed, hot));
    if (wm && wm->IsOk()) {
        CSkinResources::DrawWatermark(&dc, &rc, wm, 0, 0);
        if (m_vertical)
            rc.OffsetRect(0, 1);
        else
            rc.OffsetRect(1, 0);
    } else if (item.m_bEnabled && (hot || pressed || item.m_bChecked)) {
        FrameRect(dc, rc, Colour(m_menuLook && pressed ? L"system.disabled" : L"system.border"));
        rc.DeflateRect(1, 1, 1, 1);
        // The first match wins: an open menu, then checked, then pressed under the mouse, then
        // just lit.
        if (m_menuLook && pressed)
            back = Colour(L"system.back.normal");
        else if (item.m_bChecked)
            back = Colour(hot ? L"system.back.checked.selected" : L"system.back.checked");
        else if (pressed && hot)
            back = Colour(L"system.back.checked.selected");
        else
            back = Colour(L"system.back.selected");
    } else if (!transparent) {
        back = Colour(L"system.base.midtone");
    }
    if (back != CLR_NONE)
        FillSolidRect(dc, rc, back);

    const bool image = item.m_nImage >= 0;
    const int size = item.m_nImageSize == 16 ? 16 : 32;
    if (!item.m_sText.empty()) {
        dc.SetFont(res.GetFont(m_bold ? CSkinResources::FontBold : CSkinResources::FontNormal));
        dc.SetTextForeground(ToWx(TextColour(item, pressed, hot)));
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        int accel = -1;
        const std::wstring text = StripMnemonic(item.m_sText, &accel);
        // Clipping keeps text that is too long from running into the next item; it is lifted
        // before the picture is drawn.
        dc.SetClippingRegion(rc.left, rc.top, rc.Width(), rc.Height());
        if (item.m_textBelow) {
            const int top = rc.top + (image ? size + 4 : 1) + 2;
            dc.DrawLabel(text, wxRect(rc.left, top, rc.Width(), std::max(0, rc.bottom - top)),
                         wxALIGN_CENTER_HORIZONTAL | wxALIGN_TOP, accel);
        } else {
            // The text starts behind the picture: 16 + 4 + 2 = 22 from the edge, while the picture
            // covers 3 to 19. Without a picture it starts at 3.
            const int left = rc.left + (image ? size + 4 : 1) + 2;
            dc.DrawLabel(text, wxRect(left, rc.top - 1, std::max(0, rc.right - left), rc.Height()),
                         wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, accel);
        }
        dc.DestroyClippingRegion();
    }
    if (image) {
        const CImageList* list = res.GetImageList(size);
        const wxImage* picture = list ? list->GetImage(item.m_nImage) : nullptr;
        if (picture) {
            int x;
            int y;
            if (m_vertical && item.m_textBelow) {
                x = rc.left + (rc.Width() - size) / 2;
                y = rc.top + (rc.Height() - size) / 2;
            } else if (item.m_textBelow) {
                x = rc.left + (rc.Width() - size) / 2;
                y = rc.top + 3;
            } else {
                x = rc.left + 3;
                y = rc.top + (rc.Height() - size) / 2;
            }
            if (!item.m_bEnabled) {
                DrawImage(dc, BlendImage(*picture, Colour(L"system.shadow"), 128), x, y);
            } else if (!item.m_bChecked && hot != pressed) {
                // Reached when exactly one of hot and pressed holds: under the mouse but not
                // pressed, or held with the mouse elsewhere. The picture is raised by one pixel
                // and its shadow lowered by one, so x = 10 gives 9 and 11.
                DrawImage(dc, SilhouetteImage(*picture, Colour(L"system.shadow")), x + 1, y + 1);
                if (back != CLR_NONE) {
                    FillSolidRect(dc, CRect(x - 1, y - 1, x + 1, y + size), back);
                    FillSolidRect(dc, CRect(x - 1, y - 1, x + size, y + 1), back);
                }
                DrawImage(dc, *picture, x - 1, y - 1);
            } else if (pressed && hot && !item.m_bChecked) {
                // Pressed under the mouse, the picture falls back to its place and is tinted;
                // checked and idle pictures are drawn plain at the same spot.
                DrawImage(dc, BlendImage(*picture, Colour(L"system.back.normal"), 64), x, y);
            } else {
                DrawImage(dc, *picture, x, y);
            }
        }
    }
}
