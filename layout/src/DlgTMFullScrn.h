#pragma once
// The full-screen window: one child over the work area of the display that
// holds the manager, above other windows, while the host window is hidden.
// Escape or a close request leaves full screen through the child, so the host
// hears of it as of any user action.
//
// The frame is destroyed on a later turn of the event loop (this object may
// go away from inside one of the frame's own handlers).
//
// Threads: user-interface thread only.
#include <wx/frame.h>

#include "TMFullScrn.h"

class CTMWndManager;

class CDlgTMFullScrn : public CTMFullScrn {
public:
    enum : UINT { IDD = 24001 };

    // screenOf: a window on the display to cover (null: the first display).
    CDlgTMFullScrn(CTMWndManager* manager, wxWindow* screenOf, wxWindow* haven);
    ~CDlgTMFullScrn() override;

    wxFrame* GetFrame() const;

protected:
    bool AdoptChildWnd(CTMWndChild* child) override;
    void SetFrameOnlyRegion(bool on) override;
    CSize GetClientSize() override;

private:
    class CFrame;
    void Leave();

    CTMWndManager* m_manager;
    CFrame* m_frame;
    wxWindow* m_haven;  // where windows left in the frame go when it closes
};
