#pragma once
// The painter of skinned popup menus, one per process. It turns the entries
// of a menu into owner-drawn entries keyed by a 32-bit number (menu handle in
// the high word, command id in the low word), remembers their texts and
// measures them; the menu windows that draw them use its background and drop
// anchor.
//
// The menu windows of the skin library (SkinPopupMenu.h) are made by the
// library itself, so the painter is told about them directly rather than
// through a hook on the system's menu windows; Install only turns it on.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <map>
#include <string>

#include "skin/KVSkinExport.h"
#include "ui/Gdi.h"
#include "ui/Menu.h"

class KVSKIN_API CSkinMenuPainter {
public:
    // Entry texts longer than this are cut: the original text buffer held 127
    // characters with the terminating zero.
    static constexpr std::size_t kMaxEntryText = 126;
    // Room between an entry's name and its shortcut text.
    static constexpr int kShortcutGap = 24;

    void Install();
    void Remove();
    bool IsEnabled() const { return m_enabled; }
    bool IsHookInstalled() const { return m_hookInstalled; }

    void SetBackground(const CBitmap* bitmap) { m_background = bitmap; }
    const CBitmap* GetBackground() const { return m_background; }

    static std::uint32_t EntryKey(const CMenu& menu, UINT id)
    {
        return ((menu.GetHandle() & 0xFFFFu) << 16) | (id & 0xFFFFu);
    }
    // Converts every entry (and those of its submenus) to owner-drawn ones.
    void Prepare(CMenu* menu);
    const std::wstring* GetEntryText(std::uint32_t key) const;
    bool Measure(MEASUREITEMSTRUCT* mis) const;
    // Draws one entry into dis->hDC at dis->rcItem (composed off-screen).
    // rcItem's position is the entry's place in the menu's client area, which
    // the background watermark is aligned to.
    bool Draw(DRAWITEMSTRUCT* dis) const;

    // The bar button that drops the next menu: left, bottom and width in
    // screen coordinates. It holds for that one menu only: TakeDropAnchor
    // hands it to the menu being opened and forgets it, so a later context
    // menu that opens at the same spot keeps its full frame.
    void SetDropAnchor(int left, int bottom, int width)
    {
        m_dropLeft = left;
        m_dropBottom = bottom;
        m_dropWidth = width;
        m_anchorPending = true;
    }
    CRect GetDropAnchor() const { return CRect(m_dropLeft, m_dropBottom, m_dropLeft + m_dropWidth, m_dropBottom); }
    CRect TakeDropAnchor()
    {
        const CRect anchor = m_anchorPending ? GetDropAnchor() : CRect();
        m_anchorPending = false;
        return anchor;
    }

private:
    bool m_enabled = false;
    bool m_hookInstalled = false;
    const CBitmap* m_background = nullptr;  // borrowed from the skin store
    std::map<std::uint32_t, std::wstring> m_texts;
    int m_dropLeft = 0;
    int m_dropBottom = 0;
    int m_dropWidth = 0;
    bool m_anchorPending = false;
};

KVSKIN_API CSkinMenuPainter& SkinMenuPainter();
