#pragma once
// The call panes of the session window's right column, as call control
// drives them: the peer's pane (CDlgRemote) inside the column's upper pane
// and the own pane with the call bar (CDlgLocalVideoMgr) inside the lower
// one, both made when a call opens and destroyed when it ends. The
// speaker's gain and mute live here, between the call bar and the peer's
// voice player.
//
// User-interface thread.
#include <functional>
#include <memory>

#include "CallControl.h"
#include "CallPaneContext.h"

class CDlgRemote;
class CDlgLocalVideoMgr;
class wxWindow;

class CCallPanes : public ICallPanes {
public:
    // remoteParent, localParent: the column's two panes. showArea: the
    // session window's call area (the column's heights, the window's size).
    CCallPanes(tagCallPaneContext context, wxWindow* remoteParent, wxWindow* localParent,
               std::function<void(bool)> showArea);
    ~CCallPanes() override;

    bool HasRemote() override { return m_remote != nullptr; }
    bool IsVideoCall() override { return m_remote && m_callType == 1; }
    bool IsAudioCall() override { return m_remote && m_callType == 2; }
    void OpenCallPanes(std::uint8_t calltype) override;
    void CloseCallPanes() override;
    bool GetAVChannelItem(tagAVChannelItem& item) override;
    void SwitchAudio(bool on) override;
    void SwitchVideo(bool on) override;
    bool IsReceiving() override;
    void OpenRemote(std::uint8_t calltype, const tagAVChannelItem& item) override;
    void SetRemoteAudioMCU(std::uint32_t channelIndex, const tagMCU_ITEM& mcu) override;
    void SetRemoteVideoMCU(std::uint32_t channelIndex, const tagMCU_ITEM& mcu) override;

    CDlgRemote* GetRemote() const { return m_remote; }
    CDlgLocalVideoMgr* GetLocal() const { return m_local; }
    tagCallPaneContext& Context() { return m_context; }
    // The panes follow their parents' sizes.
    void Layout();

private:
    tagCallPaneContext m_context;
    wxWindow* m_remoteParent;
    wxWindow* m_localParent;
    std::function<void(bool)> m_showArea;
    CDlgRemote* m_remote = nullptr;
    CDlgLocalVideoMgr* m_local = nullptr;
    int m_callType = 0;
    float m_speakerGain = 1.0f;
    bool m_speakerMute = false;
};
