#pragma once
// The session window's desktop sharing: the desktop control over the VNC
// layer and the file-channel transports, with the window's texts, ring and
// trace, the desktop button's menu, the frame around the shared area, the
// share-area dialog and the drawing over the shared screen. The session
// window creates it once its conversation exists and forwards its desktop
// slot, the desktop links of the conversation and the desktop packets of
// the peer to it.
//
// User-interface thread.
#include <memory>

#include <wx/weakref.h>

#include "DesktopControl.h"
#include "SharedDesktopArea.h"
#include "sound/SoundPlayer.h"

class CDlgMsg;
class CDesktopAnnotation;
class CMatchWindow;
class wxMenu;

class CDlgMsgDesktop : public IDesktopWindow {
public:
    CDlgMsgDesktop(CDlgMsg& window, CMsgViewAsks& asks, IVncFactory& vnc = VncFactory());
    ~CDlgMsgDesktop();

    CDesktopControl& Control() { return *m_control; }
    // The desktop button's menu as the control has it now.
    std::unique_ptr<wxMenu> MakeMenu();
    // Where the menu opens: under the desktop button (window coordinates).
    wxPoint MenuPosition();

    CMatchWindow* GetMatchWindow() const { return m_match; }
    CSharedDesktopArea* GetShareArea() const { return m_area.get(); }

    std::uint32_t PeerId() override;
    void ShowSystemText(const std::wstring& text) override;
    void RingOnce() override;
    void Trace(const std::string& line) override;
    void OnShareAccepted(CDesktopSendSession& share) override;
    void OnShareEnding() override;
    bool IsAnnotating() override;
    void ToggleAnnotation() override;
    void ToggleShareArea(CDesktopSendSession& share) override;

private:
    class CShareProxy;

    CDlgMsg& m_window;
    CSoundPlayer& m_sound;  // the window's
    // The running share as the frame and the dialog reach it; each of the
    // two windows keeps it until its destruction, which comes later than
    // their Destroy.
    std::shared_ptr<CShareProxy> m_proxy;
    CMatchWindow* m_match = nullptr;
    wxWeakRef<CSharedDesktopArea> m_area;
    std::unique_ptr<CDesktopAnnotation> m_annotation;
    std::unique_ptr<CDesktopControl> m_control;
};
