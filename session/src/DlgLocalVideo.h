#pragma once
// The own side of a call: CDlgLocalVideo is the camera pane and at the same
// time the call's send channel, answering the channel's questions (relay
// ring, proxy, transport modes) from the session's host; CDlgLocalVideoMgr
// stacks it above the call bar and owns both for the length of the call.
//
// Threads: window code and the timers on the user-interface thread. The
// senders' connected callbacks (media transport) and the camera's state
// (capture thread) store a word and post the rest through the pane's loop
// token, so the relay change reaches the peer from the user-interface
// thread, read from the stored relay.
#include <atomic>
#include <memory>

#include <wx/image.h>
#include <wx/panel.h>

#include "AVChannel.h"
#include "CallPaneContext.h"
#include "DlgCtrl.h"

class CDlgAVStatus;
class CDlgLocalVideoMgr;
class CDlgMediaChannel;

class CDlgLocalVideo : public wxPanel, public CAVChannelCapture {
public:
    enum : int {
        IDD = 1080,
        ID_STATUS_TIMER = 3000,
        ID_RECONNECT_TIMER = 2000,
        ID_LEVEL_TIMER = 1000,
        ID_MENU_STATUS = 1081,
        ID_MENU_PROPERTIES = 1082,
        ID_MENU_ANS = 1083,
        ID_MENU_AGC = 1084,
        ID_MENU_AEC = 1085,
        ID_MENU_DENOISE = 1087,
        ID_MENU_DEINTERLACE = 1088,
    };

    CDlgLocalVideo(wxWindow* parent, tagCallPaneContext& context, std::function<void(int)> micLevel);
    ~CDlgLocalVideo() override;

    void OnAudioSenderConnected(std::uint32_t ip) override;
    void OnVideoSenderConnected(std::uint32_t ip) override;
    void OnVideoCapState(bool running) override;

    void GetAVChannelItem(tagAVChannelItem& item);
    // The camera with the settings of section Video of "VUVIVI.INI".
    bool StartCameraFromSettings();
    bool StartMicrophone();
    void SetMicGain(float gain);
    float GetMicGain();
    // Timer 3000's text.
    std::wstring StatusText();
    void RunMenuCommand(int id);
    CDlgAVStatus* GetStatusLine() const { return m_status; }
    bool IsVideoRunning() const { return m_videoRunning; }

protected:
    int GetFirstMCU(tagMCU_ITEM& m) override;
    int GetNextMCU(int index, tagMCU_ITEM& m) override;
    tagAVProxy GetProxy() override;
    int GetAudioTransMode() override { return m_context.notify.GetAudioTransMode(); }
    int GetVideoTransMode() override { return m_context.notify.GetVideoTransMode(); }

private:
    void LayoutPane();
    void Paint(wxDC& dc);
    void ShowMenu(const wxPoint& at);

    tagCallPaneContext& m_context;
    std::function<void(int)> m_micLevel;
    CDlgAVStatus* m_status = nullptr;
    std::atomic<bool> m_videoRunning{false};
    float m_micGain = 1.0f;
    wxImage m_picture;
    CLoopToken m_posts;
};

class CDlgLocalVideoMgr : public wxPanel, public ICallBarOwner {
public:
    enum : int { IDD = 1097 };

    // speaker: the gain and mute of the peer's voice, kept by the panes.
    CDlgLocalVideoMgr(wxWindow* parent, tagCallPaneContext& context, std::function<void(float)> speakerGain,
                      std::function<bool(bool)> speakerMute, std::function<float()> speakerGainNow);
    ~CDlgLocalVideoMgr() override;

    bool StartLocalVideo() override;
    void StopLocalVideo() override;
    bool StartLocalAudio() override;
    void StopLocalAudio() override;
    void SetMicVolume(float volume) override;
    float GetMicVolume() override;
    void SetSpeakerVolume(float volume) override { m_speakerGain(volume); }
    float GetSpeakerVolume() override { return m_speakerGainNow(); }
    bool SwitchSpeaker(int on) override { return m_speakerMute(on == 0); }

    CDlgLocalVideo& Video() { return *m_video; }
    CDlgCtrl& Bar() { return *m_bar; }
    // The media-file pane; null once a file could not be played.
    CDlgMediaChannel* Media() const { return m_media; }

private:
    void LayoutPane();
    void ReleaseMedia();

    tagCallPaneContext& m_context;
    std::function<void(float)> m_speakerGain;
    std::function<bool(bool)> m_speakerMute;
    std::function<float()> m_speakerGainNow;
    CDlgCtrl* m_bar = nullptr;
    CDlgLocalVideo* m_video = nullptr;
    CDlgMediaChannel* m_media = nullptr;
};
