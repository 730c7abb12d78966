#pragma once
// The video wizard's preview page: the camera above, the same stream
// encoded and decoded below, the bit rate, and either window full screen on
// a double click. User-interface thread, but for PlayFrame (the capture
// thread). Its windows' classes are exported for the wizard's display
// tests, which look into the preview.
#include "interfaces/KVExport.h"
#include <wx/timer.h>
#include <wx/wizard.h>

#include <atomic>

class wxStaticText;
class CSetupVideoCaptureDlg;
class CSetupVideoFullScreenDlg;
class CSetupVideoPlayerDlg;
class CSetupVideoSheet;
class IVideoPlayMgr;

class KVAVWIZARD_API CSetupVideoPlayPage : public wxWizardPageSimple {
public:
    enum {
        IDD = 9034,
        IDC_CAPTURE_FRAME = 9037,
        IDC_PLAYER_FRAME = 9038,
        IDC_REFRESH = 9039,
        IDC_ADJUST = 9035,
        IDC_INPUT = 9036,
        IDC_BITRATE = 9006,
        TIMER_BITRATE = 3000,
    };

    explicit CSetupVideoPlayPage(CSetupVideoSheet* sheet);
    ~CSetupVideoPlayPage() override;

    // Capture thread: to the lower window's player, when there is one.
    void PlayFrame(const std::uint8_t* frame, std::uint32_t length);
    // Puts a preview window full screen, or back over its frame.
    void ToggleFullScreen(wxWindow* preview);

    CSetupVideoCaptureDlg* CaptureWindow() const { return m_capture; }
    CSetupVideoPlayerDlg* PlayerWindow() const { return m_player; }
    CSetupVideoFullScreenDlg* FullScreenWindow() const { return m_fullScreen; }

private:
    void OnChanged(wxWizardEvent& ev);
    void OnChanging(wxWizardEvent& ev);
    void Stop();
    void MoveWizardLeft();
    wxRect FrameRect(int id) const;

    CSetupVideoSheet* m_sheet;
    wxWindow* m_captureFrame;
    wxWindow* m_playerFrame;
    wxStaticText* m_bitrate;
    wxTimer m_timer;
    CSetupVideoCaptureDlg* m_capture = nullptr;
    CSetupVideoPlayerDlg* m_player = nullptr;
    CSetupVideoFullScreenDlg* m_fullScreen = nullptr;
    // Published after the player window exists and before capture starts;
    // cleared after the capture manager is released.
    std::atomic<IVideoPlayMgr*> m_feed{nullptr};
};
