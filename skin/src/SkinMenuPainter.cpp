#include "skin/SkinMenuPainter.h"

#include "skin/SkinResources.h"

void CSkinMenuPainter::Install()
{
    m_enabled = true;
    m_hookInstalled = true;
}

void CSkinMenuPainter::Remove()
{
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
            item->itemData = 0;
        } else if (!(item->flags & MF_OWNERDRAW)) {
            const std::uint32_t key = EntryKey(*menu, item->sub ? 0xFFFFu : item->id);
            item->itemData = key;
            m_texts[key] = item->text.substr(0, kMaxEntryText);
        }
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
    if (mis->itemID == 0) {
        mis->itemWidth = 16;
        mis->itemHeight = 2;
    } else {
        const std::wstring* text = GetEntryText(mis->itemData);
        const CSize ext = MeasureText(SkinResources().GetFontSpec(CSkinResources::FontNormal), text ? *text : std::wstring());
        mis->itemWidth = static_cast<UINT>(ext.cx + 32);
        mis->itemHeight = 23;
    }
    if (!m_hookInstalled)
        mis->itemHeight += 1;
    return true;
}

CSkinMenuPainter& SkinMenuPainter()
{
    static CSkinMenuPainter instance;
    return instance;
}
