#pragma once
// The desktop-annotation board: a borderless stay-on-top board over a
// frozen picture of the screen, with its own small drawing tool bar. It is
// purely local: it sends nothing and never leads. Enter and Escape ask the
// host to close it.
//
// User-interface thread.
#include <map>

#include <wx/frame.h>
#include <wx/panel.h>

#include "WBCanvasWnd.h"
#include "WBToolBar.h"
#include "interfaces/IDlgLocalWB.h"

class CButtonST;
class CDlgLocalWB;

class CDlgLocalWBToolBar : public CWBToolButtons {
public:
    enum : int { IDD = 9029 };
    CDlgLocalWBToolBar(wxWindow* parent, CWBCanvasWnd& board);

    void PressButton(int control) override;
    int PenWidth() const { return m_penWidth; }

private:
    bool m_pointerShown = false;
    WBLogFont m_font;
    int m_penWidth = 9;
};

// The canvas of the annotation board.
class CLocalCanvas final : public CWBCanvasWnd {
public:
    void SendWBData(const std::uint8_t*, std::size_t) override {}
    bool CanDraw() override { return false; }
    bool IsToolBarShown() override { return true; }
    void ToggleToolBar() override {}
};

class CDlgLocalWB final : public wxFrame, public IDlgLocalWB {
public:
    enum : int { IDD = 9028 };
    explicit CDlgLocalWB(IDlgLocalWBNotify& notify);

    bool Create(wxWindow* parent, int x, int y, int cx, int cy, wxImage& screen);

    // IDlgLocalWB.
    void Release() override;
    void MoveWindow(int x, int y, int cx, int cy) override;
    void ShowScrollBar(bool show) override;
    wxWindow* GetToolBarHwnd() override;
    wxWindow* GetWBHwnd() override;
    wxWindow* GetWnd() override { return this; }

    CLocalCanvas* Canvas() const { return m_canvas; }
    CDlgLocalWBToolBar* ToolBar() const { return m_toolBar; }
    IDlgLocalWBNotify& Notify() { return m_notify; }

private:
    ~CDlgLocalWB() override;
    void OnCharHook(wxKeyEvent& ev);

    IDlgLocalWBNotify& m_notify;
    CLocalCanvas* m_canvas = nullptr;
    CDlgLocalWBToolBar* m_toolBar = nullptr;
    bool m_released = false;
};
