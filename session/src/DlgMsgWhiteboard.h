#pragma once
// The session window's whiteboard: the call control over the media
// transport's whiteboard channels, with the window's texts, ring, trace and
// board windows (CDlgWb). The session window creates it once its
// conversation exists and forwards its whiteboard command, the whiteboard
// links of the conversation and the whiteboard packets of the peer to it.
//
// User-interface thread.
#include <memory>

#include "WBCallControl.h"
#include "sound/SoundPlayer.h"

class CDlgMsg;

class CDlgMsgWhiteboard : public IWBCallSession {
public:
    CDlgMsgWhiteboard(CDlgMsg& window, CMsgViewAsks& asks, IWBClientFactory& clients);
    ~CDlgMsgWhiteboard() override;

    CWBCallControl& Control() { return *m_control; }

    std::uint32_t PeerId() override;
    std::uint8_t PeerStatus() override;
    void ShowSystemText(const std::wstring& text) override;
    void RingOnce() override;
    std::unique_ptr<IWBBoardWindow> OpenBoardWindow() override;
    void Trace(const std::string& line) override;

private:
    CDlgMsg& m_window;
    CSoundPlayer& m_sound;  // the window's
    std::unique_ptr<CWBCallControl> m_control;
};
