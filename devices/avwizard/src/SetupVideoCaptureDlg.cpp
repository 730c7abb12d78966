/*
 * Hosts a camera preview window. The constructor creates the capture manager from the sheet's
 * settings; the manager repaints this window and calls back with data, which goes to the page's
 * player and then to the bit-rate meter. Size changes and state changes both lead to Reposition,
 * which fits the video to the client area.
 */
#include "SetupVideoCaptureDlg.h"

#include "SetupVideoPlayPage.h"
#include "SetupVideoSheet.h"

#include <wx/dcclient.h>

CSetupVideoCaptureDlg::CSetupVideoCaptureDlg(CSetupVideoPlayPage* page, CSetupVideoSheet* sheet, const wxRect& rect)
    : wxWindow(page, IDD, rect.GetPosition(), rect.GetSize()), m_page(page)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_manager = CreateVideoCaptureMgr(
        this, sheet->device, static_cast<KVVIDEO_CODEC_TYPE>(sheet->codec), static_cast<KVVIDEO_SIZE_TYPE>(sheet->size),
        static_cast<FRAME_RATE_TYPE>(sheet->rate), static_cast<KVVIDEO_QUALITY_TYPE>(sheet->quality), sheet->denoise,
        sheet->deinterlace, *this);
    // A state callback made while the manager is still being created would find m_manager null and
    // place nothing, so the position is set here.
    Reposition();
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(this);
        if (m_manager)
            m_manager->RepaintVideo(this, &dc);
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        Reposition();
        ev.Skip();
    });
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { m_page->ToggleFullScreen(this); });
}

CSetupVideoCaptureDlg::~CSetupVideoCaptureDlg()
{
    // Released before the window goes: its thread stops calling back.
    if (m_manager)
        m_manager->Release();
    m_manager = nullptr;
}

void CSetupVideoCaptureDlg::OnVideoCapData(const std::uint8_t* data, std::uint32_t length)
{
    m_page->PlayFrame(data, length);
    m_meter.OnDeliver(static_cast<int>(length));
}

void CSetupVideoCaptureDlg::OnVideoCapState(bool open)
{
    m_running = open;
    Reposition();
}

void CSetupVideoCaptureDlg::Reposition()
{
    const wxSize s = GetClientSize();
    if (m_manager)
        m_manager->SetVideoPosition(0, 0, s.x, s.y);
}
