#pragma once
// The cell window: a child panel of the manager window that holds the cell's
// children's windows, the main cell's tab strip at its bottom, the placeholder
// picture and number while it is empty, and the drop target for video
// windows dragged from another cell.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/panel.h>

#include "TMCell.h"
#include "ui/Gdi.h"

class CFolderTabCtrl;
class CFolderTabNotifyEvent;
class CVideoDropTarget;

class CDlgTMParent : public wxPanel, public CTMCell {
public:
    enum : UINT { IDD = 1002, IDC_TABS = 1001 };

    CDlgTMParent(CTMWndManager* manager, wxWindow* parent, std::uint32_t index, int x, int y, int cx, int cy);
    ~CDlgTMParent() override;

    void DestroyParentWnd() override;
    CFolderTabModel& Tabs() override;
    CFolderTabCtrl* GetTabStrip() const { return m_strip; }
    CVideoDropTarget* VideoDropTarget() const { return m_dropTarget; }
    // The handler of the posted drag record (the window message WM_USER + 1).
    DropResult OnDropVideoData(const std::vector<std::uint8_t>& record);

protected:
    void ReparentChild(CTMWndChild* child) override;
    bool IsChildWndHere(CTMWndChild* child) override;
    void PlaceCellWnd(int x, int y, int cx, int cy, bool show) override;
    void PlaceTabStrip(bool show, int y, int cx, int cy) override;
    void RepaintTabs() override;
    void FlashTabAt(int index, bool on) override;
    void InvalidateCell() override;
    void StartDrag(const std::array<std::uint8_t, kDropVideoRecordSize>& record) override;

private:
    void OnPaint(wxPaintEvent& ev);
    void OnTabNotify(CFolderTabNotifyEvent& ev);
    // Windows of others still inside this one go to the manager's parent,
    // hidden: destroying the cell must not destroy a host's window.
    void ReleaseForeignWindows();

    CFolderTabCtrl* m_strip = nullptr;
    CVideoDropTarget* m_dropTarget = nullptr;  // owned by the window once set
    std::unique_ptr<CBitmap> m_userPhoto;
    bool m_destroying = false;
};
