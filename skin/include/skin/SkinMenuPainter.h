#pragma once
// The painter of skinned popup menus, one per process. It turns the entries
// of a menu into owner-drawn entries keyed by a 32-bit number (menu handle in
// the high word, command id in the low word), remembers their texts and
// measures them; the menu windows that draw them use its background and drop
// anchor.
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

    void SetDropAnchor(int left, int bottom, int width)
    {
        m_dropLeft = left;
        m_dropBottom = bottom;
        m_dropWidth = width;
    }
    CRect GetDropAnchor() const { return CRect(m_dropLeft, m_dropBottom, m_dropLeft + m_dropWidth, m_dropBottom); }

private:
    bool m_enabled = false;
    bool m_hookInstalled = false;
    const CBitmap* m_background = nullptr;  // borrowed from the skin store
    std::map<std::uint32_t, std::wstring> m_texts;
    int m_dropLeft = 0;
    int m_dropBottom = 0;
    int m_dropWidth = 0;
};

KVSKIN_API CSkinMenuPainter& SkinMenuPainter();
