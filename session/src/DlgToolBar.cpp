/*
 * Adopts a board and its tool bar as children and, once both are there, refits them at each size
 * event.
 */
#include "DlgToolBar.h"

CDlgToolBar::CDlgToolBar(wxWindow* parent)
    : wxFrame(parent, IDD, L"注释工具条", wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT)
{
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        LayoutChildren();
    });
}

void CDlgToolBar::SetChildren(wxWindow* board, wxWindow* bar)
{
    m_board = board;
    m_bar = bar;
    for (wxWindow* w : {board, bar})
        if (w)
            w->Reparent(this);
    LayoutChildren();
}

void CDlgToolBar::LayoutChildren()
{
    if (!m_board || !m_bar)
        return;
    const wxSize c = GetClientSize();
    // With a client height of 600, the board gets 555 and the bar starts at 555.
    m_board->SetSize(0, 0, c.x, c.y - kBarHeight);
    m_bar->SetSize(0, c.y - kBarHeight, c.x, kBarHeight);
    m_board->Show();
    m_bar->Show();
}
