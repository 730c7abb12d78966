/*
 * Shows decoded video in a child window: the player made in the constructor draws on paint, is
 * refitted to the client area on size and play-state changes, and is released in the destructor.
 */
#include "SetupVideoPlayerDlg.h"

#include "SetupVideoPlayPage.h"

#include <wx/dcclient.h>

CSetupVideoPlayerDlg::CSetupVideoPlayerDlg(CSetupVideoPlayPage* page, const wxRect& rect)
    : wxWindow(page, IDD, rect.GetPosition(), rect.GetSize())
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_player = CreateVideoPlayMgr(*this, this);
    Reposition();
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        // The paint DC has to be created even without a player, or the window's damaged area stays
        // invalid.
        wxPaintDC dc(this);
        if (m_player)
            m_player->RepaintVideo(this, &dc);
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        Reposition();
        ev.Skip();
    });
    Bind(wxEVT_LEFT_DCLICK, [this, page](wxMouseEvent&) { page->ToggleFullScreen(this); });
}

CSetupVideoPlayerDlg::~CSetupVideoPlayerDlg()
{
    if (m_player)
        m_player->Release();
    m_player = nullptr;
}

void CSetupVideoPlayerDlg::OnVideoPlayState(bool playing)
{
    m_running = playing;
    Reposition();
}

void CSetupVideoPlayerDlg::Reposition()
{
    const wxSize s = GetClientSize();
    if (m_player)
        m_player->SetVideoPosition(0, 0, s.x, s.y);
}
