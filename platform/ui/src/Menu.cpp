/*
 * A menu model held as a tree of items, independent of any native menu. Callers build it with the
 * Append methods and change item state by command id; Track then converts the tree to a wxMenu,
 * shows it and returns the chosen id. Each menu owns its submenus. Item pointers handed out point
 * into the item list, so appending to that menu can invalidate them.
 */
#include "ui/Menu.h"

#include <atomic>
#include <cwctype>

#include <wx/menu.h>
#include <wx/window.h>

std::wstring StripMnemonic(const std::wstring& text, int* accelIndex)
{
    std::wstring out;
    int accel = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) {
            // The character after & is taken literally, and the first one that is not another &
            // becomes the mnemonic: "E&xit" gives "Exit" with index 1, "A && B" gives "A & B" with
            // none. A lone & at the end stays in the text.
            ++i;
            if (text[i] != L'&' && accel < 0)
                accel = static_cast<int>(out.size());
        }
        out += text[i];
    }
    if (accelIndex)
        *accelIndex = accel;
    return out;
}

wchar_t MnemonicOf(const std::wstring& text)
{
    int accel = -1;
    const std::wstring plain = StripMnemonic(text, &accel);
    return accel >= 0 ? plain[static_cast<size_t>(accel)] : 0;
}

bool SameMnemonic(wchar_t a, wchar_t b)
{
    // Zero means no mnemonic, so two texts without one do not match.
    return a != 0 && std::towupper(static_cast<wint_t>(a)) == std::towupper(static_cast<wint_t>(b));
}

std::uint32_t CMenu::NextHandle()
{
    static std::atomic<std::uint32_t> next{0x100};
    return next++;
}

void CMenu::AppendString(UINT id, const std::wstring& text, UINT flags)
{
    CMenuItem item;
    // Popups and separators have their own append methods; dropping their flags keeps the item a
    // plain command.
    item.flags = flags & ~(MF_POPUP | MF_SEPARATOR);
    item.id = id;
    item.text = text;
    m_items.push_back(std::move(item));
}

void CMenu::AppendSeparator()
{
    CMenuItem item;
    item.flags = MF_SEPARATOR;
    m_items.push_back(std::move(item));
}

CMenu* CMenu::AppendPopup(const std::wstring& text, std::unique_ptr<CMenu> sub)
{
    CMenuItem item;
    item.flags = MF_POPUP;
    item.id = 0xFFFFFFFFu;
    item.text = text;
    item.sub = std::move(sub);
    // Taken before the move, which leaves item.sub empty. The menu owns the submenu; the caller
    // just borrows it.
    CMenu* raw = item.sub.get();
    m_items.push_back(std::move(item));
    return raw;
}

CMenuItem* CMenu::GetItem(int pos)
{
    if (pos < 0 || pos >= GetMenuItemCount())
        return nullptr;
    return &m_items[static_cast<size_t>(pos)];
}

const CMenuItem* CMenu::GetItem(int pos) const
{
    if (pos < 0 || pos >= GetMenuItemCount())
        return nullptr;
    return &m_items[static_cast<size_t>(pos)];
}

UINT CMenu::GetMenuItemID(int pos) const
{
    const CMenuItem* item = GetItem(pos);
    // Submenus and bad positions share the "no command" value, while a separator answers 0.
    if (!item || item->sub)
        return 0xFFFFFFFFu;
    return item->IsSeparator() ? 0 : item->id;
}

CMenu* CMenu::GetSubMenu(int pos) const
{
    const CMenuItem* item = GetItem(pos);
    return item ? item->sub.get() : nullptr;
}

CMenuItem* CMenu::FindCommand(UINT id)
{
    // Searches depth first in menu order, so with duplicate ids the first one found is the one
    // changed.
    for (auto& item : m_items) {
        if (item.sub) {
            if (CMenuItem* found = item.sub->FindCommand(id))
                return found;
        } else if (!item.IsSeparator() && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

void CMenu::CheckMenuItem(UINT id, bool checked)
{
    if (CMenuItem* item = FindCommand(id))
        item->flags = checked ? (item->flags | MF_CHECKED) : (item->flags & ~MF_CHECKED);
}

void CMenu::EnableMenuItem(UINT id, bool enabled)
{
    // Enabling clears both flags because either one disables the item in ToWx.
    if (CMenuItem* item = FindCommand(id))
        item->flags = enabled ? (item->flags & ~(MF_GRAYED | MF_DISABLED)) : (item->flags | MF_GRAYED);
}

void CMenu::SetDefaultItem(UINT id)
{
    // Works on this level only, not in submenus. Clearing the flag on the others keeps one
    // default, and id 0 removes it.
    for (auto& item : m_items) {
        if (item.IsSeparator() || item.sub)
            continue;
        item.flags = (id != 0 && item.id == id) ? (item.flags | MF_DEFAULT) : (item.flags & ~MF_DEFAULT);
    }
}

UINT CMenu::GetDefaultItem() const
{
    for (const auto& item : m_items) {
        if (!item.IsSeparator() && !item.sub && (item.flags & MF_DEFAULT))
            return item.id;
    }
    return 0xFFFFFFFFu;
}

std::unique_ptr<wxMenu> CMenu::ToWx() const
{
    auto menu = std::make_unique<wxMenu>();
    for (const auto& item : m_items) {
        // wx wants "&" for mnemonics as the suite's menus do; a tab separates
        // the shortcut text, which wx also understands.
        if (item.IsSeparator()) {
            menu->AppendSeparator();
        } else if (item.sub) {
            // The parent wxMenu takes ownership of the submenu, hence the release.
            menu->AppendSubMenu(item.sub->ToWx().release(), item.text);
        } else {
            const bool check = (item.flags & MF_CHECKED) != 0;
            // wx allows Check only on checkable items, so the kind is chosen from the flag.
            wxMenuItem* mi = menu->Append(static_cast<int>(item.id), item.text, wxString(), check ? wxITEM_CHECK : wxITEM_NORMAL);
            if (check)
                mi->Check(true);
            if (item.flags & (MF_GRAYED | MF_DISABLED))
                mi->Enable(false);
        }
    }
    return menu;
}

UINT CMenu::Track(wxWindow* owner, CPoint screen) const
{
    if (!owner || m_items.empty())
        return 0;
    std::unique_ptr<wxMenu> menu = ToWx();
    UINT chosen = 0;
    // PopupMenu returns after the menu has closed, so capturing the local by reference works.
    // Dismissing the menu leaves 0, so a command with id 0 cannot be told apart from no choice.
    menu->Bind(wxEVT_MENU, [&chosen](wxCommandEvent& ev) { chosen = static_cast<UINT>(ev.GetId()); });
    wxPoint at = owner->ScreenToClient(wxPoint(screen.x, screen.y));
    owner->PopupMenu(menu.get(), at);
    return chosen;
}
