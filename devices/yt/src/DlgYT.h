#pragma once
// The control panel: a thin child window of nine buttons and a speed bar
// (CYTPanelModel decides, the window draws and holds the mouse during a
// press). CDlgYT is the owner's handle on it. User-interface thread.
#include <wx/window.h>
// After the window header: it needs what that one brings in.
#include <wx/weakref.h>

#include "YTPanelModel.h"
#include "yt/KVYT.h"

class CYTPanelWnd : public wxWindow {
public:
    CYTPanelWnd(wxWindow* parent, IDlgYTNotify* notify);

    void SetSpeed(int speed);
    const CYTPanelModel& Model() const { return m_model; }

private:
    void OnPaint(wxPaintEvent& ev);
    void OnMouse(wxMouseEvent& ev);
    void OnCaptureLost(wxMouseCaptureLostEvent& ev);
    void OnSize(wxSizeEvent& ev);
    // Holds or lets go of the mouse as the model's press needs and redraws
    // when the picture changed.
    void Sync(int hot, int speed);

    CYTPanelModel m_model;
};

class CDlgYT : public IDlgYT {
public:
    explicit CDlgYT(CYTPanelWnd* wnd) : m_wnd(wnd) {}
    ~CDlgYT() override;

    void Release() override;
    void SetSpeed(int speed) override;
    void GetWindowRect(CRect* rect) override;
    bool SetWindowPos(wxWindow* insertAfter, int x, int y, int cx, int cy, UINT flags) override;
    bool ShowWindow(int command) override;
    bool IsWindowVisible() override;
    wxWindow* GetWnd() override;

    CYTPanelWnd* Panel() const { return m_wnd.get(); }

private:
    // The parent destroys its children: the handle then holds nothing.
    wxWeakRef<CYTPanelWnd> m_wnd;
};
