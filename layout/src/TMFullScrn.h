#pragma once
// The full-screen window's handling of its child, without the window: the
// previous child is handed back to its cell, the new one is taken in and laid
// out. The window derives from it and supplies the window side.
//
// Threads: user-interface thread only.
#include "layout/TMWndChild.h"
#include "ui/WinTypes.h"

// Width of the frame that stays visible around a shared own desktop.
inline constexpr int kDesktopFrame = 3;

class CTMFullScrn {
public:
    CTMFullScrn() = default;
    virtual ~CTMFullScrn() = default;
    CTMFullScrn(const CTMFullScrn&) = delete;
    CTMFullScrn& operator=(const CTMFullScrn&) = delete;

    void SetChild(CTMWndChild* child);
    CTMWndChild* GetChild() const { return m_child; }
    void LayoutChild();
    // The child is being destroyed: drop it without calling it.
    void ForgetChild() { m_child = nullptr; }
    bool IsFrameOnly() const { return m_frameOnly; }

protected:
    // Makes the child's window a child of the full-screen window; false when
    // the child has no window.
    virtual bool AdoptChildWnd(CTMWndChild* /*child*/) { return true; }
    // true: only a frame of kDesktopFrame pixels of the window shows.
    virtual void SetFrameOnlyRegion(bool on) { m_frameOnly = on; }
    virtual CSize GetClientSize() { return m_size; }

    CSize m_size{1280, 1024};

private:
    CTMWndChild* m_child = nullptr;
    bool m_frameOnly = false;
};
