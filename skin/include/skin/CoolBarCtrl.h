#pragma once
// The tool bar's items and its template record. A skin file's "toolbar"
// elements become CCoolBarCtrl objects that are never shown; a window fills
// its own bar from one with CreateSkinToolBar, which copies the items.
// This file holds the bar's data: items with their command ids, images,
// texts, tips, colours and the layout widths; drawing and mouse tracking
// belong to the bar window built on it.
//
// Threads: user-interface thread only.
#include <memory>
#include <string>
#include <vector>

#include "skin/KVSkinExport.h"
#include "ui/WinTypes.h"

class wxWindow;
class CCoolBarCtrl;

// Command id of the right-align marker: the buttons after it sit at the far end.
inline constexpr UINT ID_RIGHTALIGN = 0xFFFFFFFFu;
// Text colour values of an item.
inline constexpr COLORREF COOLBAR_TEXT_AUTO = 0xFFFFFFFFu;
inline constexpr COLORREF COOLBAR_TEXT_CONTRAST = 0x00FFFFFFu;

class KVSKIN_API CCoolBarItem {
public:
    CCoolBarItem(CCoolBarCtrl* owner, UINT id, int imageSize);
    virtual ~CCoolBarItem() = default;

    virtual void Enable(bool on);
    virtual void SetCheck(int check);
    virtual void SetRadio(bool on) { SetCheck(on ? 1 : 0); }
    virtual void SetText(const wchar_t* text);
    virtual void Show(bool show);
    virtual void SetImage(UINT commandId);
    virtual void SetTip(const wchar_t* tip);
    virtual void SetTextColour(COLORREF colour);
    // Sets no changed mark and keeps the width.
    virtual void SetItemAlign(bool textBelow) { m_textBelow = textBelow; }

    UINT m_nID;
    bool m_bVisible = true;
    bool m_bEnabled = true;
    bool m_bChecked = false;
    int m_nImage = -1;
    int m_nImageSize;
    std::wstring m_sText;
    std::wstring m_sTip;
    COLORREF m_crText = COOLBAR_TEXT_AUTO;
    bool m_textBelow = false;
    bool m_bChanged = false;
    int m_nWidth;
    CCoolBarCtrl* m_pOwner;

    friend class CCoolBarCtrl;

private:
    void RecalcWidth();
};

class KVSKIN_API CCoolBarCtrl {
public:
    CCoolBarCtrl() = default;
    virtual ~CCoolBarCtrl();
    CCoolBarCtrl(const CCoolBarCtrl&) = delete;
    CCoolBarCtrl& operator=(const CCoolBarCtrl&) = delete;

    // The bar's window, when it has one; templates have none.
    virtual wxWindow* GetBarWindow() const { return nullptr; }
    // Called after the items changed; the bar window repaints.
    virtual void OnUpdated() {}

    CCoolBarItem* Add(UINT id, int imageSize = 16, const wchar_t* text = nullptr, int position = -1);
    void Copy(const CCoolBarCtrl* source);
    void Clear();
    int GetCount() const { return static_cast<int>(m_items.size()); }
    CCoolBarItem* GetIndex(int index) const;
    CCoolBarItem* GetID(UINT id) const;
    int GetIndexForID(UINT id) const;
    void SetCheck(UINT id);
    void SetBold(bool bold);
    bool IsBold() const { return m_bold; }
    void SetAlignVert(bool vertical);
    bool IsVertical() const { return m_vertical; }

private:
    std::vector<std::unique_ptr<CCoolBarItem>> m_items;
    bool m_bold = false;
    bool m_vertical = false;
};
