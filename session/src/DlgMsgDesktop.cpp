/*
 * Ties desktop sharing with the peer to the session window. It serves the control with texts, a
 * ring and trace, and owns the tools of a running share: the region frame, the area dialog and the
 * drawing over the screen. Frame and dialog are given a shared proxy instead of the share, because
 * their deletion can come later than the share's end. The window's slots at the end pass host
 * calls, links and peer packets to the control, and do nothing while no desktop object exists.
 */
#include "DlgMsgDesktop.h"

#include <wx/display.h>
#include <wx/menu.h>

#include "DesktopAnnotation.h"
#include "DlgMsg.h"
#include "DlgMsgView.h"
#include "MatchWindow.h"
#include "trace/TraceStream.h"

// The frame's finished drags and the dialog's choices go to the share's
// server while the share exists, and nowhere after.
class CDlgMsgDesktop::CShareProxy final : public IShareAreaTarget, public CMatchWindow::IOwner {
public:
    // Not owned. While it is null, setters do nothing and getters answer false, 0 or an all-zero
    // region.
    CDesktopSendSession* share = nullptr;

    bool IsWindowShare() override { return share && share->IsWindowShare(); }
    void SetWindowShare(bool on) override
    {
        if (share)
            share->SetWindowShare(on);
    }
    void SetRegion(int left, int top, int right, int bottom) override
    {
        if (share)
            share->SetRegion(left, top, right, bottom);
    }
    void SetShareWindow(std::uint64_t window) override
    {
        if (share)
            share->SetShareWindow(window);
    }
    std::uint64_t GetShareWindow() override { return share ? share->GetShareWindow() : 0; }
    void GetRegion(int& left, int& top, int& right, int& bottom) override
    {
        // Cleared first, so that without a share the caller reads 0, 0, 0, 0 and not unset
        // variables.
        left = top = right = bottom = 0;
        if (share)
            share->GetRegion(left, top, right, bottom);
    }
    void SetFullScreen(bool on) override
    {
        if (share)
            share->SetFullScreen(on);
    }
    bool IsFullScreen() override { return share && share->IsFullScreen(); }
    void SetRegionShare(bool on) override
    {
        if (share)
            share->SetRegionShare(on);
    }
    bool IsRegionShare() override { return share && share->IsRegionShare(); }
};

namespace {

// The window holds the proxy until it is deleted.
void KeepUntilDeleted(wxWindow* window, std::shared_ptr<void> kept)
{
    // The handler exists to own the pointer through its capture, which is freed with the window's
    // bindings. Skip lets other handlers still see the event.
    window->Bind(wxEVT_DESTROY, [kept = std::move(kept)](wxWindowDestroyEvent& ev) { ev.Skip(); });
}

}  // namespace

CDlgMsgDesktop::CDlgMsgDesktop(CDlgMsg& window, CMsgViewAsks& asks, IVncFactory& vnc)
    : m_window(window),
      m_sound(window.Sound()),
      m_proxy(std::make_shared<CShareProxy>()),
      m_control(std::make_unique<CDesktopControl>(window.GetNotify(), window.GetLoop(), asks, *this, vnc))
{
}

CDlgMsgDesktop::~CDlgMsgDesktop()
{
    // Takes down the tools and cuts the proxy first; the windows may live on until the loop
    // deletes them, holding the proxy but no share.
    OnShareEnding();
    m_control.reset();
}

std::uint32_t CDlgMsgDesktop::PeerId()
{
    return m_window.GetPeerInfo().userid;
}

void CDlgMsgDesktop::ShowSystemText(const std::wstring& text)
{
    m_window.ShowSystemText(text);
}

void CDlgMsgDesktop::RingOnce()
{
    // The window has a single player, so a ring still looping gives way to this one-shot sound.
    m_sound.Stop();
    m_sound.Play(m_window.GetProgramFolder() + L"sound/global.wav");
}

void CDlgMsgDesktop::Trace(const std::string& line)
{
    KV_TRACE(1, "desktop: %s\n", line.c_str());
}

void CDlgMsgDesktop::OnShareAccepted(CDesktopSendSession& share)
{
    // One frame per share: OnShareEnding clears m_match, and the next accepted share gets a new
    // frame.
    if (m_match)
        return;
    // A quarter of the desktop at its top left, handles on; on the screen
    // while the share is of a region.
    const wxRect desk = wxDisplay(0u).GetGeometry();
    // Set before the frame is built, so that whatever the frame asks of the proxy already reaches
    // this share.
    m_proxy->share = &share;
    // On a 1920 x 1080 display at 0, 0 the corners are 5, 5 and 960, 540. Adding desk.x and desk.y
    // keeps the frame on the first display when its origin is not 0, 0.
    m_match = new CMatchWindow(*m_proxy, desk.x + 5, desk.y + 5, desk.x + desk.width / 2, desk.y + desk.height / 2);
    KeepUntilDeleted(m_match, m_proxy);
    m_match->SetMode(1);
    if (share.IsRegionShare())
        m_match->ShowFrame();
}

void CDlgMsgDesktop::OnShareEnding()
{
    m_annotation.reset();
    // Cut before the windows go: a late drag or choice then finds no share instead of a dangling
    // pointer. Running this method again finds everything already cleared.
    m_proxy->share = nullptr;
    // The dialog before the frame it uses: both go from the loop in order.
    if (m_area)
        m_area->Destroy();
    m_area = nullptr;
    if (m_match) {
        // Destroy may delete the frame only later, from the loop; hiding takes it off the screen
        // at once.
        m_match->Hide();
        m_match->Destroy();
        m_match = nullptr;
    }
}

bool CDlgMsgDesktop::IsAnnotating()
{
    return m_annotation && m_annotation->IsAnnotating();
}

void CDlgMsgDesktop::ToggleAnnotation()
{
    if (IsAnnotating()) {
        m_annotation->StopAnnotate();
        Trace("drawing over the screen ended");
        return;
    }
    // Made at the first use and kept when drawing stops, so later toggles reuse it until the share
    // ends.
    if (!m_annotation)
        m_annotation = std::make_unique<CDesktopAnnotation>(&m_window);
    Trace(m_annotation->Annotate() ? "drawing over the screen" : "the screen could not be drawn over");
}

void CDlgMsgDesktop::ToggleShareArea(CDesktopSendSession& share)
{
    // The dialog's presence is the toggle's state: an open one is closed and forgotten, and the
    // share is left as it is.
    if (m_area) {
        m_area->Destroy();
        m_area = nullptr;
        return;
    }
    m_proxy->share = &share;
    m_area = new CSharedDesktopArea(&m_window, *m_proxy, m_match);
    KeepUntilDeleted(m_area.get(), m_proxy);
    m_area->Show();
}

std::unique_ptr<wxMenu> CDlgMsgDesktop::MakeMenu()
{
    auto menu = std::make_unique<wxMenu>();
    for (const CDesktopControl::tagMenuItem& item : m_control->DesktopMenu()) {
        // Id 0 marks a separator, which has no check or enabled state to set.
        if (item.id == 0) {
            menu->AppendSeparator();
            continue;
        }
        wxMenuItem* entry = menu->AppendCheckItem(static_cast<int>(item.id), item.text);
        entry->Check(item.checked);
        entry->Enable(item.enabled);
    }
    return menu;
}

wxPoint CDlgMsgDesktop::MenuPosition()
{
    CCoolBarCtrl& bar = m_window.GetToolBar();
    CRect rect;
    // The item's rectangle is in the bar's coordinates, while a popup menu takes those of the
    // window's client area, hence the way through the screen. With the bar at the client origin, a
    // button whose left is 120 and bottom 40 puts the menu at 120, 40. Without a bar or button the
    // default position means the cursor.
    if (bar.GetBarWindow() && bar.GetItemRect(bar.GetID(ID_DLGMSG_DESKTOP), &rect))
        return m_window.ScreenToClient(bar.GetBarWindow()->ClientToScreen(wxPoint(rect.left, rect.bottom)));
    return wxDefaultPosition;
}

// --- the session window's desktop slots ---

void CDlgMsg::OpenDesktop()
{
    // Needs the conversation view for its asks; an existing object is kept.
    if (!m_desktop && GetView())
        m_desktop = std::make_unique<CDlgMsgDesktop>(*this, GetView()->Asks());
}

void CDlgMsg::CloseDesktop()
{
    if (!m_desktop)
        return;
    // Hangs up while the object still exists, so that the peer is told and the control can still
    // call back into it.
    m_desktop->Control().HangupDesktop(true);
    m_desktop.reset();
}

void CDlgMsg::StartDesktopShare(bool remoteControl)
{
    if (m_desktop)
        m_desktop->Control().StartDesktopShare(remoteControl);
}

void CDlgMsg::HangupDesktop(bool tellPeer)
{
    if (m_desktop)
        m_desktop->Control().HangupDesktop(tellPeer);
}

void CDlgMsg::AcceptDesktop()
{
    if (m_desktop)
        m_desktop->Control().AcceptDesktop();
}

void CDlgMsg::OnDesktopCall(const tagDesktopCall& call)
{
    if (m_desktop)
        m_desktop->Control().OnDesktopCall(call);
}

void CDlgMsg::OnDesktopAck()
{
    if (m_desktop)
        m_desktop->Control().OnDesktopAck();
}

void CDlgMsg::OnDesktopSdp(const tagMCU_ITEM& mcu)
{
    if (m_desktop)
        m_desktop->Control().OnDesktopSdp(mcu);
}

void CDlgMsg::OnDesktopHangup()
{
    if (m_desktop)
        m_desktop->Control().OnDesktopHangup();
}

void CDlgMsg::OnDesktopAccept()
{
    if (m_desktop)
        m_desktop->Control().OnDesktopAccept();
}
