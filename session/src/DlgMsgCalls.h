#pragma once
// The session window's calls: the call panes of its right column and the
// call control over them, with the window's rings, texts and trace. The
// session window creates it once its columns exist and forwards its call
// slots, the call links of the conversation, the call packets of the peer
// and the call button to it.
//
// User-interface thread.
#include <memory>

#include <wx/menu.h>

#include "CallControl.h"
#include "CallPanes.h"
#include "sound/SoundPlayer.h"

class CDlgMsg;

class CDlgMsgCalls : public ICallSession {
public:
    CDlgMsgCalls(CDlgMsg& window, CMsgViewAsks& asks, wxWindow* remoteParent, wxWindow* localParent,
                 IAVMediaFactory& media);
    ~CDlgMsgCalls() override;

    CCallControl& Control() { return *m_control; }
    CCallPanes& Panes() { return *m_panes; }
    // The call button's menu as the control has it now.
    std::unique_ptr<wxMenu> MakeCallMenu();
    // Ends an open media-file picker as cancelled (the window's release).
    void EndPicker();
    bool IsPickerOpen() const { return m_picker != nullptr; }

    std::uint32_t PeerId() override;
    std::uint8_t PeerStatus() override;
    void ShowSystemText(const std::wstring& text) override;
    void PlaySoundLooped(const std::wstring& path) override { m_sound.PlayLooped(path); }
    void StopSound() override { m_sound.Stop(); }
    void Trace(const std::string& line) override;
    bool PickMediaFile(std::wstring& path) override;

private:
    CDlgMsg& m_window;
    CSoundPlayer& m_sound;         // the window's
    wxDialog* m_picker = nullptr;  // the media-file picker while it runs
    std::unique_ptr<CCallPanes> m_panes;
    std::unique_ptr<CCallControl> m_control;
};
