#pragma once
// The peer's side of a call: CDlgRemote is the pane that shows the peer's
// video under a status line and at the same time the call's receive
// channel, answering the channel's questions (relay ring, proxy, transport
// modes) from the session's host. CDlgFullSrc is the borderless window over
// the display that adopts the pane for full screen.
//
// Threads: window code and timers on the user-interface thread. The
// receivers' connected callbacks and the player's state come from the media
// threads; they store a word and post the notice or layout through the
// pane's loop token.
#include <atomic>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "AVRPlayer.h"
#include "CallPaneContext.h"

class CDlgAVStatus;
class CDlgRemote;

class CDlgFullSrc : public wxFrame {
public:
    enum : int { IDD = 29020 };
    explicit CDlgFullSrc(wxWindow* parent);
    // Adopts pane (sized to the whole window), or with null gives the
    // adopted pane back to its former parent, which lays out again, and
    // destroys this window.
    void Attach(wxWindow* pane);

private:
    wxWindow* m_adopted = nullptr;
    wxWindow* m_formerParent = nullptr;
};

class CDlgRemote : public wxPanel, public CAVRWnd {
public:
    enum : int {
        IDD = 29004,
        ID_MENU_STATUS = 1003,
        ID_MENU_FULLSCREEN = 1000,
        ID_MENU_RECV_AUDIO = 1001,
        ID_MENU_RECV_VIDEO = 1002,
    };

    CDlgRemote(wxWindow* parent, tagCallPaneContext& context);
    ~CDlgRemote() override;

    // The peer's call description; a voice call receives no video.
    bool OpenRemote(const tagAVChannelItem& item, int callType);
    bool IsOpen() const { return m_opened; }
    int GetCallType() const { return m_callType; }
    void OnAudioReceiverConnected(std::uint32_t ip) override;
    void OnVideoReceiverConnected(std::uint32_t ip) override;
    void OnVideoPlayState(bool playing) override;

    std::wstring StatusText();
    void RunMenuCommand(int id);
    // The menu's items as it would open: id, checked, enabled.
    struct tagItem {
        int id;
        bool checked;
        bool enabled;
    };
    std::vector<tagItem> MenuState() const;
    void ToggleFullScreen();
    bool IsFullScreen() const { return m_full != nullptr; }
    CDlgAVStatus* GetStatusLine() const { return m_status; }

protected:
    int GetFirstMCU(tagMCU_ITEM& m) override;
    int GetNextMCU(int index, tagMCU_ITEM& m) override;
    tagAVProxy GetProxy() override;
    int GetAudioTransMode() override { return m_context.notify.GetAudioTransMode(); }
    int GetVideoTransMode() override { return m_context.notify.GetVideoTransMode(); }

private:
    void LayoutPane();
    void Paint(wxDC& dc);
    void Notice(bool video);
    void ShowMenu(const wxPoint& at);

    tagCallPaneContext& m_context;
    std::atomic<bool> m_playing{false};
    CDlgAVStatus* m_status = nullptr;
    CDlgFullSrc* m_full = nullptr;
    wxImage m_picture;
    int m_callType = 0;
    bool m_opened = false;
    CLoopToken m_posts;
};
