#pragma once
// The two dialog bases of every window of the suite.
//
// CSkinDialog is a top-level window whose frame, caption, shape and client
// background come from a window skin chosen by name (SkinMe); without one it
// has the window manager's frame. CSkinChildDialog is a panel inside another
// window that takes the skin's dialog colour and menu look. Both anchor their
// children (AddAnchor) and lay them out on every size change.
//
// After every LoadSkin a skinned dialog renews its window skin by the name it
// was skinned with, so it never keeps a window skin of an earlier load.
//
// Threads: user-interface thread only.
#include <string>
#include <vector>

#include <wx/panel.h>

#include "skin/KVSkinExport.h"
#include "skin/SkinApi.h"
#include "skin/SkinStore.h"
#include "skin/WindowSkin.h"
#include "ui/ResizableLayout.h"
#include "ui/TopLevelWindow.h"

// Where a window moved to `window` ends up with the snapping to the work
// area's edges (within 6 pixels). A window as wide (or as high) as the work
// area or wider snaps to its left (top) edge only, so that its title bar
// stays in reach.
KVSKIN_API CPoint SnapToWorkArea(const CRect& window, const CRect& workArea);

class KVSKIN_API CSkinDialog : public CTopLevelWindow,
                               public CResizableLayout,
                               public ISkinReloadListener,
                               public ICmdUITarget {
public:
    CSkinDialog(UINT templateId = 0, wxWindow* parent = nullptr, CSize clientSize = CSize(320, 200),
                const wxString& title = wxString());
    ~CSkinDialog() override;

    // Makes the window: OnInitDialog runs, then the window's size becomes its
    // minimum size. Called by DoModal when needed.
    bool Create();
    int DoModal();
    UINT GetTemplateId() const { return m_templateId; }

    // Applies the window skin whose target is name; true when one was found.
    bool SkinMe(const wchar_t* name, UINT iconId = 0);
    CWindowSkin* GetWindowSkin() const { return m_skin; }
    // Drops the window skin: the dialog is drawn without skin again.
    void ClearSkin();
    const CWindowSkinState& GetSkinState() const { return m_state; }

    // Title changes repaint the skinned caption.
    void SetTitle(const wxString& title) override;

    // Shows a menu prepared as the dialog's popup menus are; returns the choice.
    UINT TrackMenu(CMenu* menu, CPoint screen);

    // An entry the window adds to the end of its system menu (id 0: a
    // separator); its choice comes to OnSysCommand with that id.
    void AppendSystemMenuItem(UINT id, const std::wstring& text);
    // The system menu as the caption's system button drops it.
    void BuildSystemMenu(CMenu& menu) const;

protected:
    virtual bool OnInitDialog() { return true; }
    // A control or menu command; return true when handled. The default ends a
    // modal dialog on IDOK and IDCANCEL.
    virtual bool OnCommand(UINT id, int code);
    virtual void OnInitMenuPopup(CMenu* menu, UINT index, bool systemMenu);
    bool UpdateCommandUI(UINT id, CMenuItem& entry) override;

    int OnNcHitTest(CPoint screen) override;
    bool OnNcLButtonDown(int hit, CPoint screen) override;
    void OnNcLButtonUp(int hit, CPoint screen) override;
    bool OnNcLButtonDblClk(int hit, CPoint screen) override;
    void OnNcMouseMove(int hit, CPoint screen) override;
    void OnNcPaint(wxDC& dc) override;
    void OnNcActivate(bool active) override;
    void OnWindowSized(CSize windowSize) override;
    void OnWindowMoved(CPoint position) override;

    void OnSkinUnloading() override;
    void OnSkinReloaded() override;
    wxWindow* GetResizableWnd() const override { return GetClientPanel(); }

    // Rebuilds the window shape from the window skin.
    void RefreshRegion();
    void RefreshBand();
    // Tiles the background image over the client panel, else fills it with
    // the dialog colour.
    virtual void PaintClientBackground(wxDC& dc);

private:
    void TrackSystemMenu();
    void OnClientPaint(wxPaintEvent& ev);
    void OnCommandEvent(wxCommandEvent& ev);

    struct CSystemMenuItem {
        UINT id;
        std::wstring text;
    };

    UINT m_templateId;
    std::vector<CSystemMenuItem> m_systemItems;
    bool m_created = false;
    bool m_active = true;
    bool m_regionPending = false;
    // The window stands where the snap put it: the move that follows is the
    // snap's own (or the window manager's answer to it), not the user's, and
    // is not snapped again, so that a window manager placing the window
    // apart from the asked place cannot drive it step by step.
    bool m_snapped = false;
    CWindowSkin* m_skin = nullptr;  // owned by the skin store
    std::wstring m_skinName;
    CWindowSkinState m_state;
};

class KVSKIN_API CSkinChildDialog : public wxPanel, public CResizableLayout, public ISkinReloadListener {
public:
    CSkinChildDialog(UINT templateId, wxWindow* parent, CSize size = CSize(200, 150));
    ~CSkinChildDialog() override;
    UINT GetTemplateId() const { return m_templateId; }

protected:
    virtual void OnInitMenuPopup(CMenu* menu, UINT index, bool systemMenu);
    void OnSkinUnloading() override {}
    void OnSkinReloaded() override;
    wxWindow* GetResizableWnd() const override { return const_cast<CSkinChildDialog*>(this); }
    void ApplyColours();

private:
    UINT m_templateId;
};
