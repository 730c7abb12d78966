#pragma once
// The media-file pane of a call: shown by the local-video manager in place
// of the camera pane while a media file is played to the peer. CDlgPlayCtl
// is its control bar (play/pause, stop, a position slider), hidden until
// the pane's menu shows it.
//
// User-interface thread; the media library's callbacks are the channel's
// (CMediaChannelCapture) and reach this window only through the loop.
#include <wx/panel.h>

#include "CallPaneContext.h"
#include "DlgCtrl.h"
#include "MediaChannelCapture.h"

class CDlgAVStatus;
class CWBButton;
class MeSlider;

class CDlgPlayCtl : public wxPanel, public IPlayCtlView {
public:
    enum : int { IDD = 1079, IDC_SLIDER = 1080, IDC_PLAY = 1081, IDC_STOP = 1082, kHeight = 16 };

    CDlgPlayCtl(wxWindow* parent, CDlgPlayCtlNotify& notify);

    void SetPos(int pos) override;
    int GetPos() const;
    void SetPlayState(int state) override;
    int GetPlayState() const { return m_playState; }
    void ShowPlaying() override;
    void ShowStopped() override;
    // The user's actions, as the controls report them.
    void OnPlayButton();
    void OnSliderMoved(bool released);
    MeSlider* GetSlider() const { return m_slider; }
    CWBButton* GetPlayButton() const { return m_play; }
    CWBButton* GetStopButton() const { return m_stop; }

private:
    void LayoutPane();

    MeSlider* m_slider = nullptr;
    CWBButton* m_play = nullptr;
    CWBButton* m_stop = nullptr;
    CDlgPlayCtlNotify& m_notify;
    int m_playState = 1;
};

class CDlgMediaChannel : public wxPanel, public CMediaChannelCapture {
public:
    enum : int {
        IDD = 29028,
        ID_POSITION_TIMER = 1000,
        ID_RECONNECT_TIMER = 2000,
        ID_STATUS_TIMER = 3000,
        ID_MENU_MUTE = 100,
        ID_MENU_CONTROLS = 101,
        ID_MENU_STATUS = 102,
    };

    CDlgMediaChannel(wxWindow* parent, tagCallPaneContext& context, CAVChannelCapture& camera);
    ~CDlgMediaChannel() override;

    // Opens the file once the window has settled (the library makes its
    // video window inside this one).
    bool Open(const std::wstring& path);
    // Timers stop, the file and channels go, the window is destroyed.
    void Release() override;
    void OnMediaFileState(bool built) override;
    void RunMenuCommand(int id);
    CDlgPlayCtl* GetControlBar() const { return m_bar; }
    CDlgAVStatus* GetStatusLine() const { return m_status; }
    bool IsControlBarShown() const { return m_barShown; }
    // A file without a picture leaves the pane black.
    bool PaintsBlack() { return !HasVideo(); }

private:
    void LayoutPane();
    void ShowMenu(const wxPoint& at);

    CDlgPlayCtl* m_bar = nullptr;
    bool m_barShown = false;
    CDlgAVStatus* m_status = nullptr;
    bool m_released = false;
    CLoopToken m_posts;
};
