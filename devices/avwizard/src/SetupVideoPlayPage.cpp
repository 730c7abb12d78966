/*
 * Runs the live camera preview while its page is shown. OnChanged creates the player window,
 * publishes its player in m_feed and then creates the capture window, whose frames come back
 * through PlayFrame and go to that player. Stop takes this down in reverse order and runs on
 * entering, on leaving and on destruction. ToggleFullScreen moves one preview window into a frame
 * over the display and back.
 */
#include "SetupVideoPlayPage.h"

#include "SetupAudioSheet.h"
#include "SetupVideoCaptureDlg.h"
#include "SetupVideoFullScreenDlg.h"
#include "SetupVideoPlayerDlg.h"
#include "SetupVideoSheet.h"

#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

CSetupVideoPlayPage::CSetupVideoPlayPage(CSetupVideoSheet* sheet)
    : wxWizardPageSimple(sheet), m_sheet(sheet), m_timer(this, TIMER_BITRATE)
{
    if (sheet->picture.IsOk())
        new wxStaticBitmap(this, 9007, sheet->picture, Du(this, 0, 0), DuSize(this, 80, 161));
    new wxStaticText(this, wxID_ANY, wxString::FromUTF8("调整您的摄象机使下面显示的图象正是您所需要的。"),
                     Du(this, 88, 2));
    // Placeholders that stay hidden: FrameRect reads their rectangles to place the real preview
    // windows, which exist only while the page is up.
    m_captureFrame = new wxWindow(this, IDC_CAPTURE_FRAME, Du(this, 100, 14), DuSize(this, 88, 67));
    m_playerFrame = new wxWindow(this, IDC_PLAYER_FRAME, Du(this, 100, 84), DuSize(this, 88, 67));
    m_captureFrame->Hide();
    m_playerFrame->Hide();
    new wxButton(this, IDC_REFRESH, wxString::FromUTF8("刷新(&P)"), Du(this, 200, 14), DuSize(this, 50, 14));
    new wxButton(this, IDC_ADJUST, wxString::FromUTF8("调整(&A)"), Du(this, 200, 32), DuSize(this, 50, 14));
    new wxButton(this, IDC_INPUT, wxString::FromUTF8("输入(&I)"), Du(this, 200, 50), DuSize(this, 50, 14));
    m_bitrate = new wxStaticText(this, IDC_BITRATE, "", Du(this, 200, 140), DuSize(this, 80, 10));

    Bind(wxEVT_BUTTON, [this](wxCommandEvent& ev) {
        switch (ev.GetId()) {
        case IDC_REFRESH:
            MoveWizardLeft();
            break;
        case IDC_ADJUST:
            if (m_capture && m_capture->Manager())
                m_capture->Manager()->ShowDevicePropertyPage();
            break;
        case IDC_INPUT:
            if (m_capture && m_capture->Manager())
                m_capture->Manager()->ShowCrossbarPropertyPage();
            break;
        default:
            ev.Skip();
        }
    });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (m_capture)
            m_bitrate->SetLabel(wxString::Format("%d kbps", static_cast<int>(m_capture->Meter().GetBitrate())));
    });
    sheet->Bind(wxEVT_WIZARD_PAGE_CHANGED, &CSetupVideoPlayPage::OnChanged, this);
    sheet->Bind(wxEVT_WIZARD_PAGE_CHANGING, &CSetupVideoPlayPage::OnChanging, this);
}

CSetupVideoPlayPage::~CSetupVideoPlayPage()
{
    Stop();
}

wxRect CSetupVideoPlayPage::FrameRect(int id) const
{
    return (id == IDC_CAPTURE_FRAME ? m_captureFrame : m_playerFrame)->GetRect();
}

void CSetupVideoPlayPage::PlayFrame(const std::uint8_t* frame, std::uint32_t length)
{
    if (IVideoPlayMgr* player = m_feed.load())
        player->PlayVideoFrame(frame, length);
}

void CSetupVideoPlayPage::MoveWizardLeft()
{
    const wxPoint at = m_sheet->GetPosition();
    m_sheet->Move(at.x - 1, at.y);
}

void CSetupVideoPlayPage::OnChanged(wxWizardEvent& ev)
{
    ev.Skip();
    if (ev.GetPage() != this)
        return;
    // Clears whatever an earlier visit may have left, so that no preview window is overwritten
    // without being deleted.
    Stop();
    m_player = new CSetupVideoPlayerDlg(this, FrameRect(IDC_PLAYER_FRAME));
    // Stored before the capture window is created, because that window's constructor makes the
    // capture manager and frames may follow at once.
    m_feed.store(m_player->Player());
    m_capture = new CSetupVideoCaptureDlg(this, m_sheet, FrameRect(IDC_CAPTURE_FRAME));
    MoveWizardLeft();
    m_bitrate->SetLabel(wxString::Format("%d kbps", 0));
    m_timer.Start(2000);
}

void CSetupVideoPlayPage::OnChanging(wxWizardEvent& ev)
{
    ev.Skip();
    if (ev.GetPage() == this)
        Stop();
}

void CSetupVideoPlayPage::Stop()
{
    m_timer.Stop();
    // The capture manager first: its thread hands frames to the player.
    delete m_capture;
    m_capture = nullptr;
    m_feed.store(nullptr);
    // The capture window is gone and m_feed is null by now, so no frame is headed for this player.
    // Both previews are deleted before the full-screen frame, which would otherwise take a hosted
    // one with it and leave a dangling pointer here.
    delete m_player;
    m_player = nullptr;
    if (m_fullScreen) {
        m_fullScreen->Destroy();
        m_fullScreen = nullptr;
    }
}

void CSetupVideoPlayPage::ToggleFullScreen(wxWindow* preview)
{
    const bool isCapture = preview == m_capture;
    if (!m_fullScreen) {
        m_fullScreen = new CSetupVideoFullScreenDlg(this);
        preview->Reparent(m_fullScreen);
        preview->SetSize(m_fullScreen->GetClientSize());
        m_fullScreen->hosted = preview;
        return;
    }
    // One preview at a time: a request for the other one is ignored until the hosted one is back.
    if (m_fullScreen->hosted != preview)
        return;
    // Moved out before Destroy, because a window deletes its children. FrameRect gives position
    // and size in the page's coordinates, so the preview lands over its placeholder again.
    preview->Reparent(this);
    preview->SetSize(FrameRect(isCapture ? IDC_CAPTURE_FRAME : IDC_PLAYER_FRAME));
    preview->Show();
    m_fullScreen->Destroy();
    m_fullScreen = nullptr;
}
