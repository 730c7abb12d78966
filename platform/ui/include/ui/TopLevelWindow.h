#pragma once
// A top-level window whose frame the program may draw itself.
//
// With the system frame off, the window manager draws no decoration and the
// whole wx window is what the suite's code calls the window rectangle; the
// client area is an inner panel inset by the frame sizes, and the strip
// around it is the non-client area: it is painted by OnNcPaint and its mouse
// events go through OnNcHitTest and the OnNc* handlers. Default handling of a
// hit code starts the native move or resize of the GTK window, so the window
// manager still moves, sizes, snaps and raises the window.
//
// Threads: user-interface thread only. System commands are carried out on a
// later turn of the event loop, as a posted message would be.
#include <functional>
#include <optional>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/evtloop.h>
#include <wx/region.h>
#include <wx/timer.h>

#include "ui/KVUiExport.h"
#include "ui/WinTypes.h"

class KVUI_API CTopLevelWindow : public wxFrame {
public:
    CTopLevelWindow(wxWindow* parent, const wxString& title, CSize clientSize, bool sizable = true);
    ~CTopLevelWindow() override;

    // The panel the dialog's controls live on.
    wxPanel* GetClientPanel() const { return m_client; }

    // Whether the window manager decorates the window.
    void SetSystemFrame(bool on);
    bool HasSystemFrame() const { return m_systemFrame; }
    bool IsSizable() const { return m_sizable; }

    // Widths of the self-drawn frame around the client panel.
    void SetFrameInsets(const CRect& insets);
    const CRect& GetFrameInsets() const { return m_insets; }
    // Sizes the window so that its client panel gets this size.
    void SetClientAreaSize(CSize size);
    CSize GetClientAreaSize() const;
    // Window rectangle in screen coordinates.
    CRect GetWindowRectScreen() const;

    // Window shape; none gives the full rectangle.
    void SetWindowRegion(const std::optional<wxRegion>& region);
    bool HasWindowRegion() const { return m_hasRegion; }

    // Queues a system command (SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE,
    // SC_CLOSE, SC_MOVE, SC_SIZE) as a posted message would be.
    void PostSysCommand(UINT command);
    // The commands this window issued, oldest first; tests read them where the
    // window manager's effect cannot be seen.
    const std::vector<UINT>& GetIssuedCommands() const { return m_issued; }

    // Runs a modal loop until EndDialog; other top-level windows are disabled
    // meanwhile. Returns the EndDialog code: the first one given, IDCANCEL
    // when a close box ended the loop. The window stays the caller's: it is
    // only hidden at the end.
    int DoModal();
    void EndDialog(int code);
    bool IsModalRunning() const { return m_modalLoop != nullptr; }

    // Small icon of the window.
    void SetSmallIcon(const wxImage& image);

protected:
    virtual int OnNcHitTest(CPoint screen);
    // Return true when the press was handled (no native move or resize).
    virtual bool OnNcLButtonDown(int hit, CPoint screen);
    virtual void OnNcLButtonUp(int hit, CPoint screen);
    virtual bool OnNcLButtonDblClk(int hit, CPoint screen);
    virtual void OnNcMouseMove(int hit, CPoint screen);
    virtual void OnNcPaint(wxDC& dc);
    virtual void OnNcActivate(bool active);
    virtual void OnSysCommand(UINT command);
    // Called after every change of the window size, before the client panel
    // lays out its children.
    virtual void OnWindowSized(CSize windowSize);
    // A move ended; the window may adjust the position (snapping).
    virtual void OnWindowMoved(CPoint position);

    // The work area of the monitor that holds most of the window.
    CRect GetWorkArea() const;
    void BeginNativeMove(CPoint screen);
    void BeginNativeResize(int hit, CPoint screen);

private:
    void OnPaintEvent(wxPaintEvent& ev);
    void OnSizeEvent(wxSizeEvent& ev);
    void OnMouseEvent(wxMouseEvent& ev);
    void OnActivateEvent(wxActivateEvent& ev);
    void OnMoveEvent(wxMoveEvent& ev);
    void PlaceClient();
    void UpdateCursor(int hit);

    wxPanel* m_client;
    bool m_systemFrame = true;
    bool m_sizable;
    CRect m_insets;
    bool m_hasRegion = false;
    int m_lastCursorHit = HTNOWHERE;
    std::vector<UINT> m_issued;
    wxEventLoopBase* m_modalLoop = nullptr;
    int m_modalCode = 0;
    bool m_modalEnding = false;
    bool m_callerOwned = false;
    wxTimer* m_moveTimer = nullptr;
};
