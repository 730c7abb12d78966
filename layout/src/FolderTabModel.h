#pragma once
// What a folder tab strip knows and decides, without its window: the tabs
// with their item pointers and kinds, the trapezoid geometry, the scroll
// position, the hit test, which notification a click sends, and the flash
// colours. The strip control draws this model and feeds it the mouse.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/WinTypes.h"

// Scroll-bar metrics the strip was laid out with (SM_CXVSCROLL, SM_CYHSCROLL):
// fixed, so that every desktop gives the same strip.
inline constexpr int kFolderScrollMetric = 17;

enum : std::uint32_t {
    FTS_BORDER = 1,   // full rectangular border around the strip
    FTS_BUTTONS = 2,  // four scroll buttons at the left end
};

// Notification codes the strip sends to its parent.
enum : int {
    FTN_TABCHANGED = 1,  // left press on a tab other than the selection
    FTN_RBUTTON = 2,     // right press on a tab, or command 34069
    FTN_DBLCLK = 3,      // double click in the strip (item 0), or a finished rename
    FTN_CMD_34071 = 4,
    FTN_CMD_34072 = 5,
};

// Commands the strip takes from its buttons and senders.
enum : std::uint32_t {
    FTC_FIRST = 1,
    FTC_PREV = 2,
    FTC_NEXT = 3,
    FTC_LAST = 4,
    FTC_RBUTTON = 34069,
    FTC_NOTIFY4 = 34071,
    FTC_NOTIFY5 = 34072,
    FTC_RENAME = 34073,
};

inline constexpr COLORREF kFolderBackColour = RGB(243, 243, 243);
inline constexpr COLORREF kFlashYellow = RGB(255, 255, 0);
inline constexpr COLORREF kFlashRed = RGB(255, 0, 0);
inline constexpr int kRenameLimit = 39;
inline constexpr int kTabOverlap = 8;
inline constexpr int kTabPadding = 22;

struct CFolderTabItem {
    std::wstring text;
    CRect rect;
    COLORREF flashColour = 0;
    bool flashing = false;
    void* item = nullptr;
    int kind = 0;
    std::uint32_t uid = 0;  // stable for the tab's life; names its flash timer

    // The trapezoid (left, top), (left + 8, bottom), (right - 9, bottom),
    // (right - 1, top): tabs hang down from the strip's top edge.
    bool RegionContains(CPoint p) const;
};

// What a click asks the owner to send; code 0 sends nothing.
struct CFolderTabNotify {
    int code = 0;
    int item = -1;
    std::wstring text;
};

class CFolderTabModel {
public:
    // Measures one line of text in the strip's normal font.
    using Measure = std::function<CSize(const std::wstring&)>;

    explicit CFolderTabModel(std::uint32_t style = 0);

    void SetMeasure(Measure measure);
    std::uint32_t GetStyle() const { return m_style; }
    void SetStyle(std::uint32_t style);

    int AddTab(void* item, int kind, const std::wstring& text);
    bool SetTab(int index, void* item, int kind, const std::wstring& text);
    // The selection is not adjusted: it may point past the end until the next
    // SetCurSel.
    bool RemoveTab(const void* item);
    // One tab per line, null items, kind 0.
    void AddTabsFromLines(const std::wstring& lines);
    void* GetTabData(int index, int& kind) const;
    int FindTabByKind(int kind) const;
    int FindTabByData(const void* item) const;
    int GetItemCount() const { return static_cast<int>(m_tabs.size()); }
    const CFolderTabItem* GetTab(int index) const;
    bool SetTabText(int index, const std::wstring& text);

    int GetCurSel() const { return m_curSel; }
    // -1 for an index outside the tabs, else the new selection.
    int SetCurSel(int index);

    int GetFirstVisible() const { return m_firstVisible; }
    int GetReservedWidth() const { return m_reserved; }
    int GetTotalExtent() const { return m_extent; }
    int GetTabHeight() const { return kFolderScrollMetric; }
    // Shift of the drawing so that the first visible tab starts right after
    // the buttons.
    int GetScrollOffset() const;
    // Strip coordinates; -1 when no tab is there or the point is on the buttons.
    int HitTest(CPoint p) const;

    // Buttons 1..4; true when the command was one of them.
    bool OnScrollCommand(std::uint32_t id);
    CFolderTabNotify OnLButtonDown(CPoint p) const;
    CFolderTabNotify OnRButtonDown(CPoint p) const;
    CFolderTabNotify OnLButtonDblClk() const { return {FTN_DBLCLK, 0, {}}; }
    // Commands 34069, 34071, 34072 for the current tab.
    CFolderTabNotify OnNotifyCommand(std::uint32_t id) const;

    // false for a bad index. Starting resets the colour so the first tick
    // gives yellow; stopping restores the normal colours at the next paint.
    bool FlashTab(int index, bool on);
    bool IsFlashing(int index) const;
    // One expiry of the tab's timer: toggles its colour; true when the tab's
    // text should be redrawn (false for a tab scrolled out to the left).
    bool OnFlashTimer(int index);
    int FindTabByUid(std::uint32_t uid) const;

    void EnableRename(bool on) { m_renameEnabled = on; }
    bool IsRenameEnabled() const { return m_renameEnabled; }
    // Where the rename edit goes for the current tab; false when renaming is
    // off or there is no current tab.
    bool GetRenameRect(CRect& rect) const;
    // An accepted rename: the current tab takes the text (cut to the limit).
    CFolderTabNotify FinishRename(const std::wstring& text);

    void RecalcLayout();

private:
    std::uint32_t m_style;
    std::vector<CFolderTabItem> m_tabs;
    int m_curSel = 0;
    int m_firstVisible = 0;
    int m_reserved = 0;
    int m_extent = 0;
    bool m_renameEnabled = true;
    std::uint32_t m_nextUid = 1;
    Measure m_measure;
};
