#pragma once
// "注释工具条": a plain frame holding two windows of others, an annotation
// board above its 45-pixel tool bar; the desktop-sharing sender shows its
// board in it. The windows are not owned.
//
// User-interface thread.
#include <wx/frame.h>

class CDlgToolBar : public wxFrame {
public:
    enum : int { IDD = 1065, kBarHeight = 45 };
    explicit CDlgToolBar(wxWindow* parent);

    // Adopts each window given; lays out only with both.
    void SetChildren(wxWindow* board, wxWindow* bar);
    wxWindow* GetBoard() const { return m_board; }
    wxWindow* GetBar() const { return m_bar; }

private:
    void LayoutChildren();

    wxWindow* m_board = nullptr;
    wxWindow* m_bar = nullptr;
};
