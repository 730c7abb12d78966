#pragma once
// The tool bar's items and its template record. A skin file's "toolbar"
// elements become CCoolBarCtrl objects that are never shown; a window fills
// its own bar from one with CreateSkinToolBar, which copies the items.
//
// Threads: user-interface thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "skin/KVSkinExport.h"
#include "skin/MenuTracker.h"
#include "skin/SkinReloadListener.h"
#include "ui/Gdi.h"
#include "ui/Menu.h"
#include "ui/WinTypes.h"

class wxDC;
class wxWindow;
class CCoolBarCtrl;
class CCoolBarWnd;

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
    void Changed();
};

// Border styles of a bar: each edge given reserves two pixels.
enum : UINT {
    CBRS_BORDER_LEFT = 0x0100,
    CBRS_BORDER_TOP = 0x0200,
    CBRS_BORDER_RIGHT = 0x0400,
    CBRS_BORDER_BOTTOM = 0x0800,
    CBRS_BORDER_3D = 0x00800000,
};
// Notification code of the command a bar sends for the Escape key.
inline constexpr int COOLBAR_ESCAPE = 5;

// The skinned tool bar. The items, the layout, the hover and press rules
// and the painting live here; Create gives the bar a window, which feeds
// it the mouse, the keys and the paint requests. Templates of the skin store
// are bars without a window.
//
// Commands go to the owner window (else the bar's parent) as a queued
// wxEVT_MENU command event whose id is the command id, as a posted
// WM_COMMAND did.
class KVSKIN_API CCoolBarCtrl : public ISkinReloadListener {
public:
    CCoolBarCtrl() = default;
    ~CCoolBarCtrl() override;
    CCoolBarCtrl(const CCoolBarCtrl&) = delete;
    CCoolBarCtrl& operator=(const CCoolBarCtrl&) = delete;

    // Makes the bar's window as a child of parent with that control id;
    // CBRS_BORDER_3D is added to the style.
    bool Create(wxWindow* parent, UINT style, UINT id);
    // The bar's window, when it has one; templates have none.
    virtual wxWindow* GetBarWindow() const;
    // Called after the items changed; the bar window repaints.
    virtual void OnUpdated();

    UINT GetDlgCtrlID() const { return m_ctrlId; }
    UINT GetBarStyle() const { return m_style; }
    void SetOwner(wxWindow* owner);
    wxWindow* GetOwner() const;
    // Size the layout works in: the window's client size; a bar without a
    // window keeps the size set here.
    void SetBarSize(CSize size);
    CSize GetBarSize() const { return m_size; }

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

    // The layout rectangle: the client area less the border edges, inset 2
    // pixels at the ends and 1 at the sides.
    virtual void PrepareRect(CRect* rect) const;
    // False when the item is hidden or not on this bar.
    bool GetItemRect(const CCoolBarItem* item, CRect* rect) const;

    // Replaces the background bitmap; the previous one is forgotten when
    // keepOld is true and deleted when false, unless the skin store owns it.
    void SetWatermark(HBITMAP bitmap, bool keepOld);
    HBITMAP GetWatermark() const { return m_watermark; }

    // Drops menu below the item with that id, the item shown pressed
    // meanwhile: with returnCommand the chosen command (nothing posted),
    // else whether one was chosen (the command then goes to owner). 0 when
    // the menu is null or no item has the id.
    UINT ThrowMenu(UINT id, CMenu* menu, wxWindow* owner, bool returnCommand, int unused = 0);

    // Command-UI updating: update runs for every item with a command id;
    // the bar repaints when any of them changed.
    virtual void OnUpdateCmdUI(const std::function<void(CCoolBarItem&)>& update);

    // What the window feeds the bar (client coordinates).
    void OnMouseMove(CPoint point);
    virtual void OnLButtonDown(CPoint point);
    void OnLButtonUp(CPoint point);
    void OnRButtonDown();
    // The 100 ms hover check: where the cursor is and whether the bar's
    // top-level window is enabled.
    void OnHoverTimer(CPoint point, bool cursorInBar, bool topLevelEnabled);
    // Enter and Escape send the bar's own command; true when used.
    bool OnKeyDown(int key);
    void OnCaptureLost();

    CCoolBarItem* GetPressedItem() const { return m_pressed; }
    CCoolBarItem* GetHotItem() const { return m_hot; }
    bool HasMenuLook() const { return m_menuLook; }
    bool IsHoverTimerRunning() const { return m_hoverTimer; }

    // Painting. DoPaint paints the whole bar on dc.
    virtual void DoPaint(wxDC& dc);
    void PaintItem(wxDC& dc, const CCoolBarItem& item, const CRect& rect, bool transparent) const;
    // The state watermark an item paints with (looked up in the skin).
    static const wchar_t* StateWatermarkName(const CCoolBarItem& item, bool pressed, bool hot);
    COLORREF TextColour(const CCoolBarItem& item, bool pressed, bool hot) const;
    // The tool tip of an item: its own tip, else the skin string of its id
    // (the part after its first line feed, else up to the first full stop).
    static std::wstring GetToolTipText(const CCoolBarItem& item);

    // Runs what the bar posted to itself; a bar with a window has them run
    // by the event loop.
    void RunPostedCalls();

protected:
    // The first visible item whose rectangle holds the point; separators
    // only when asked for.
    CCoolBarItem* HitTest(CPoint point, CRect* itemRect = nullptr, bool separators = false) const;
    // A command for the owner (else the parent) window.
    virtual void PostBarCommand(UINT id, int code);
    // Shows a dropped menu and returns the choice.
    virtual UINT TrackDropMenu(CMenu* menu, CPoint at, const CRect& exclude, wxWindow* owner, IMenuTrackHook* hook);
    // Runs fn on a later turn of the event loop (a posted message).
    virtual void PostToBar(std::function<void()> fn);
    virtual CPoint ScreenToBar(CPoint screen) const;
    virtual CRect BarToScreen(const CRect& rect) const;
    void Repaint(bool now = false);
    void SetHoverTimer(bool on);
    void SetHot(CCoolBarItem* item);
    // The hot item for a cursor position, by the rules of mouse moves.
    CCoolBarItem* HotFor(CPoint point) const;
    void Capture(bool on);
    // Removes the items but keeps the background bitmap.
    void ClearItems();
    // A bar with a window forgets a watermark of the skin store before
    // the store replaces it: the bitmap would be freed under it.
    void OnSkinUnloading() override;
    void OnSkinReloaded() override {}
    bool m_alwaysMenuLook = false;
    CCoolBarItem* m_pressed = nullptr;
    CCoolBarItem* m_hot = nullptr;
    bool m_menuLook = false;

private:
    friend class CCoolBarWnd;
    std::vector<CRect> Layout() const;

    std::vector<std::unique_ptr<CCoolBarItem>> m_items;
    bool m_bold = false;
    bool m_vertical = false;
    bool m_hoverTimer = false;
    CCoolBarWnd* m_wnd = nullptr;
    wxWindow* m_owner = nullptr;
    UINT m_style = 0;
    UINT m_ctrlId = 0;
    CSize m_size;
    HBITMAP m_watermark = nullptr;
    std::vector<std::function<void()>> m_posted;
};
