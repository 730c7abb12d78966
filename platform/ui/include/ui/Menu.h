#pragma once
// A menu as the suite's code holds it: a tree of entries (strings with a
// command id, separators, submenus), each entry with its check, enable and
// default state and a 32-bit item value the menu painter keys its texts by.
// It is data only; Track shows it as a native popup menu.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/KVUiExport.h"
#include "ui/WinTypes.h"

class wxWindow;
class wxMenu;

enum : UINT {
    MF_STRING = 0x0000,
    MF_GRAYED = 0x0001,
    MF_DISABLED = 0x0002,
    MF_CHECKED = 0x0008,
    MF_POPUP = 0x0010,
    MF_OWNERDRAW = 0x0100,
    MF_SEPARATOR = 0x0800,
    MF_DEFAULT = 0x1000,
};

enum : UINT {
    TPM_LEFTALIGN = 0x0000,
    TPM_RIGHTBUTTON = 0x0002,
    TPM_VERTICAL = 0x0040,
    TPM_RETURNCMD = 0x0100,
};

class CMenu;

struct CMenuItem {
    UINT flags = MF_STRING;  // MF_ values
    UINT id = 0;
    std::wstring text;
    std::uint32_t itemData = 0;
    std::unique_ptr<CMenu> sub;

    bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
};

class KVUI_API CMenu {
public:
    explicit CMenu(bool bar = false) : m_bar(bar), m_handle(NextHandle()) {}
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    bool IsBar() const { return m_bar; }
    // Every menu gets its own handle value for as long as the process runs;
    // the painter keys entry texts by its low 16 bits.
    std::uint32_t GetHandle() const { return m_handle; }

    void AppendString(UINT id, const std::wstring& text, UINT flags = MF_STRING);
    void AppendSeparator();
    CMenu* AppendPopup(const std::wstring& text, std::unique_ptr<CMenu> sub);

    int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
    CMenuItem* GetItem(int pos);
    const CMenuItem* GetItem(int pos) const;
    // Command id at pos: 0 for a separator, 0xFFFFFFFF for a submenu or no entry.
    UINT GetMenuItemID(int pos) const;
    CMenu* GetSubMenu(int pos) const;
    // The first entry with this command id, in this menu or its submenus.
    CMenuItem* FindCommand(UINT id);

    void CheckMenuItem(UINT id, bool checked);
    void EnableMenuItem(UINT id, bool enabled);
    // Makes the entry with this command id the default entry (shown bold); 0
    // clears it.
    void SetDefaultItem(UINT id);
    UINT GetDefaultItem() const;

    // Shows the menu at a screen point and waits for the choice; returns the
    // chosen command, 0 when the menu was dismissed.
    UINT Track(wxWindow* owner, CPoint screen) const;
    std::unique_ptr<wxMenu> ToWx() const;

private:
    bool m_bar;
    std::uint32_t m_handle;
    std::vector<CMenuItem> m_items;

    static std::uint32_t NextHandle();
};

// Menu and button texts mark their mnemonic with '&' ("&&" is a literal
// '&'). The text without the markers, with the position of the marked
// character in it (-1 when none) ...
KVUI_API std::wstring StripMnemonic(const std::wstring& text, int* accelIndex = nullptr);
// ... and the marked character itself (0 when none).
KVUI_API wchar_t MnemonicOf(const std::wstring& text);
// Two characters match as mnemonics when they are equal upper-cased.
KVUI_API bool SameMnemonic(wchar_t a, wchar_t b);

// What the owner of an owner-drawn menu entry is asked to measure and draw.
enum : UINT { ODT_MENU = 1 };
enum : UINT { ODS_SELECTED = 0x0001, ODS_GRAYED = 0x0002, ODS_DISABLED = 0x0004, ODS_CHECKED = 0x0008, ODS_DEFAULT = 0x0020 };
// The selection of the entry came from the keyboard, not from the mouse.
enum : UINT { ODS_KEYBOARD = 0x10000 };

class wxDC;

struct MEASUREITEMSTRUCT {
    UINT CtlType = ODT_MENU;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0;
    std::uint32_t itemData = 0;
};

struct DRAWITEMSTRUCT {
    UINT CtlType = ODT_MENU;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemState = 0;  // ODS_ values
    wxDC* hDC = nullptr;
    CRect rcItem;
    std::uint32_t itemData = 0;
};
