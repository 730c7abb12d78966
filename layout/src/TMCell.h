#pragma once
// A layout cell with its tab strip, as the cell window behaves, without the
// window: one tab per child kind at the bottom of the main cell, the layout
// of the children inside the cell, flashing, the start of a drag and the
// handling of a dropped record. The cell window derives from it and supplies
// the window side through the protected hooks (which do nothing here).
//
// Threads: user-interface thread only.
#include <array>
#include <cstdint>
#include <string>

#include "FolderTabModel.h"
#include "TMWndParent.h"
#include "VideoDropRecord.h"

// Height of the main cell's tab strip.
inline constexpr int kTabStripHeight = 16;

struct CTMTabCaption {
    std::wstring caption;
    int tabKind;
};
// Caption and tab kind for a child kind: kinds 0 and 1 share the video tab.
CTMTabCaption TabCaptionOf(int kind);

// What a dropped record did.
enum class DropResult {
    Ignored,        // short record, unknown kind, unknown or foreign source, this cell
    Swapped,        // video windows of the source cell and this cell swapped
    FriendAccepted, // a friend's record: accepted, the layout does not change
};

class CTMCell : public CTMWndParent {
public:
    CTMCell(CTMWndManager* manager, std::uint32_t index, int x, int y, int cx, int cy);
    ~CTMCell() override;

    void AddWnd(CTMWndChild* child) override;
    void MoveWindow(int x, int y, int cx, int cy, bool show) override;
    void RemoveWnd(CTMWndChild* child) override;
    void RefreshUI() override;
    void FlashWnd(CTMWndChild* child) override;
    void SetTabIndex(int kind) override;
    CTMWndChild* GetCurWnd() override;
    void BeginDrag() override;

    // Selects the tab (when its child belongs here) and re-lays out the cell.
    void SelectTab(int tabIndex);
    // A notification of the tab strip (codes 1 to 3) for a tab.
    void OnTabNotify(int code, int tabIndex);
    // The cell window's handling of a posted drag record.
    DropResult OnDropRecord(const void* data, std::size_t size);

    std::uint32_t GetCellId() const { return m_cellId; }
    CVideoDropRecord MakeDragRecord() const { return {DROP_VIDEO_CELL, m_cellId}; }
    virtual CFolderTabModel& Tabs() { return m_tabs; }
    bool IsTabStripShown() const { return m_stripShown; }

protected:
    // Window side. ReparentChild makes the child's window a child of the cell
    // window; IsChildWndHere tells whether it still is one (a child shown in
    // the full-screen window is not).
    virtual void ReparentChild(CTMWndChild* /*child*/) {}
    virtual bool IsChildWndHere(CTMWndChild* child) { return !child->IsFullScrn(); }
    virtual void PlaceCellWnd(int /*x*/, int /*y*/, int /*cx*/, int /*cy*/, bool /*show*/) {}
    virtual void PlaceTabStrip(bool /*show*/, int /*y*/, int /*cx*/, int /*cy*/) {}
    virtual void RepaintTabs() {}
    virtual void FlashTabAt(int index, bool on) { Tabs().FlashTab(index, on); }
    virtual void InvalidateCell() {}
    virtual void StartDrag(const std::array<std::uint8_t, kDropVideoRecordSize>& /*record*/) {}

private:
    CFolderTabModel m_tabs;
    std::uint32_t m_cellId;
    bool m_stripShown = false;
};
