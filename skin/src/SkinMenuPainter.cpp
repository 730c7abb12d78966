/*
 * Draws owner-drawn menu entries in the skin's colours. Prepare walks a menu tree first: it gives
 * the entries a key in itemData, stores their text under that key and marks them as owner-drawn.
 * Measure and Draw then find the text by the key alone, so a menu that was not prepared comes out
 * without names. Colours, fonts, images and the off-screen buffer come from SkinResources().
 */
#include "skin/SkinMenuPainter.h"

#include <wx/dcmemory.h>

#include "skin/SkinApi.h"
#include "skin/SkinResources.h"

void CSkinMenuPainter::Install()
{
    m_enabled = true;
    m_hookInstalled = true;
}

void CSkinMenuPainter::Remove()
{
    // The painter does not own the bitmap, so only the pointer is dropped. m_enabled stays set, so
    // Prepare keeps working after Remove.
    m_background = nullptr;
    m_hookInstalled = false;
}

void CSkinMenuPainter::Prepare(CMenu* menu)
{
    if (!m_enabled || !menu)
        return;
    for (int pos = 0; pos < menu->GetMenuItemCount(); ++pos) {
        CMenuItem* item = menu->GetItem(pos);
        if (item->IsSeparator()) {
            // Zero means no text, which Draw shows as a separator.
            item->itemData = 0;
        } else if (!(item->flags & MF_OWNERDRAW)) {
            // A submenu entry is keyed by its submenu's handle, as its id
            // would be: two submenus of one menu must not share a text.
            const std::uint32_t key = EntryKey(*menu, item->sub ? item->sub->GetHandle() : item->id);
            item->itemData = key;
            m_texts[key] = item->text.substr(0, kMaxEntryText);
        }
        // Set last, because the test above uses this flag to tell a new entry from one whose text
        // is already stored. A second Prepare leaves stored texts as they are.
        item->flags |= MF_OWNERDRAW;
        if (item->sub)
            Prepare(item->sub.get());
    }
}

const std::wstring* CSkinMenuPainter::GetEntryText(std::uint32_t key) const
{
    auto it = m_texts.find(key);
    return it == m_texts.end() ? nullptr : &it->second;
}

bool CSkinMenuPainter::Measure(MEASUREITEMSTRUCT* mis) const
{
    if (!mis || mis->CtlType != ODT_MENU)
        return false;
    // Two pixels are just enough for the separator line that Draw puts at y = 1.
    if (mis->itemID == 0) {
        mis->itemWidth = 16;
        mis->itemHeight = 2;
    } else {
        const std::wstring* text = GetEntryText(mis->itemData);
        const std::wstring all = text ? *text : std::wstring();
        const CFontSpec& font = SkinResources().GetFontSpec(CSkinResources::FontNormal);
        // The text is measured as it is drawn: without its mnemonic marker,
        // and with the shortcut after a tab kept apart from the name.
        const size_t tab = all.find(L'\t');
        int width = MeasureText(font, StripMnemonic(all.substr(0, tab))).cx;
        if (tab != std::wstring::npos)
            width += kShortcutGap + MeasureText(font, all.substr(tab + 1)).cx;
        // The 32 pixels are the image column, since Draw starts the text at x = 32. A name 60 wide
        // with a shortcut 40 wide gives 60 + kShortcutGap + 40 + 32.
        mis->itemWidth = static_cast<UINT>(width + 32);
        mis->itemHeight = 23;
    }
    if (!m_hookInstalled)
        mis->itemHeight += 1;
    return true;
}

// Composes the entry at (0, 0) in the shared buffer and copies it to the menu in one step, which
// avoids flicker. False means the structure is no menu entry that can be drawn; an empty rectangle
// counts as done.
bool CSkinMenuPainter::Draw(DRAWITEMSTRUCT* dis) const
{
    if (!dis || dis->CtlType != ODT_MENU || !dis->hDC)
        return false;
    const CRect item = dis->rcItem;
    const int w = item.Width();
    const int h = item.Height();
    if (w <= 0 || h <= 0)
        return true;
    CSkinResources& res = SkinResources();
    auto colour = [&res](const wchar_t* key) { return res.GetColour(key); };
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    const bool disabled = (dis->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    const bool checked = (dis->itemState & ODS_CHECKED) != 0;
    const bool isDefault = (dis->itemState & ODS_DEFAULT) != 0;
    const bool keyboard = (dis->itemState & ODS_KEYBOARD) != 0;
    // The menu windows here are never printed for an animation, so the
    // entries keep their measured height.
    const int e = 0;

    wxMemoryDC& dc = res.GetBuffer(w, h);
    const CRect r(0, 0, w, h);
    if (m_background && m_background->IsOk()) {
        // The entry's own position shifts the tiling, so the pattern runs on unbroken from one
        // entry to the next.
        CSkinResources::DrawWatermark(&dc, &r, m_background, item.left, item.top);
    } else {
        FillSolidRect(dc, CRect(0, 0, std::min(24, w), h), colour(L"system.margin"));
        FillSolidRect(dc, CRect(24, 0, w, h), colour(L"system.back.normal"));
    }

    const std::wstring* text = dis->itemData != 0 ? GetEntryText(dis->itemData) : nullptr;
    if (text) {
        // A disabled entry is highlighted only when the keyboard reached it. Without a hover
        // bitmap it then gets the frame around the normal background.
        if (selected) {
            const CBitmap* hover = GetSkinWatermark(L"CCoolMenu.Hover");
            if (hover && hover->IsOk() && (!disabled || keyboard)) {
                CSkinResources::DrawWatermark(&dc, &r, hover, 0, 0);
            } else if (!disabled || keyboard) {
                FrameRect(dc, CRect(1, 1, w - 1, h - e), colour(L"system.border"));
                FillSolidRect(dc, CRect(2, 2, w - 2, h - e - 1),
                              colour(disabled ? L"system.back.normal" : L"system.back.selected"));
            }
        }
        if (checked) {
            FrameRect(dc, CRect(2, 2, 22, h - e - 1), colour(L"system.border"));
            FillSolidRect(dc, CRect(3, 3, 21, h - e - 2),
                          colour(selected && !disabled ? L"system.back.checked.selected" : L"system.back.checked"));
        }
        CImageList* list = res.GetImageList(16);
        // For a submenu the id is its handle. The entry's own image wins; the tick is used only
        // when there is none.
        int index = res.ImageForID(dis->itemID, 16);
        if (index < 0 && checked)
            index = res.ImageForID(ID_SKIN_CHECKMARK, 16);
        if (const wxImage* image = list ? list->GetImage(index) : nullptr) {
            if (disabled) {
                DrawImage(dc, BlendImage(*image, colour(L"system.disabled"), 128), 4, 4);
            } else if (checked) {
                DrawImage(dc, *image, 4, 4);
            } else if (selected) {
                // The shadow lies two pixels right of and below the image, which itself moves up
                // and left by one, so the image seems to lift.
                DrawImage(dc, SilhouetteImage(*image, colour(L"system.shadow")), 5, 5);
                DrawImage(dc, *image, 3, 3);
            } else {
                DrawImage(dc, *image, 4, 4);
            }
        }
        dc.SetFont(res.GetFont(!disabled && isDefault ? CSkinResources::FontBold : CSkinResources::FontNormal));
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.SetTextForeground(ToWx(colour(disabled ? L"system.disabled" : selected ? L"system.text.selected" : L"system.text")));
        const wxRect textRect(32, 0, std::max(0, w - 2 - 32), h);
        const size_t tab = text->find(L'\t');
        int accel = -1;
        const std::wstring left = StripMnemonic(text->substr(0, tab), &accel);
        dc.DrawLabel(left, textRect, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, accel);
        if (tab != std::wstring::npos) {
            wxRect right = textRect;
            // For w = 200 the text area spans 32 to 198 and the shortcut ends at 190.
            right.width = std::max(0, right.width - 8);
            dc.DrawLabel(text->substr(tab + 1), right, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        }
    } else {
        FillSolidRect(dc, CRect(32, 1, w, 2), colour(L"system.disabled"));
    }
    dis->hDC->Blit(item.left, item.top, w, h, &dc, 0, 0);
    return true;
}

CSkinMenuPainter& SkinMenuPainter()
{
    static CSkinMenuPainter instance;
    return instance;
}
