/*
 * Connects the whiteboard call control to the session window. CWBCallControl runs the call and
 * reaches the window only through the IWBCallSession methods here: peer data, texts, ring, trace
 * and the board window. In the other direction the CDlgMsg slots at the end forward buttons, links
 * and packets to the control. They do nothing while m_whiteboard is null, which is the case before
 * OpenWhiteboard and after CloseWhiteboard.
 */
#include "DlgMsgWhiteboard.h"

#include "DlgMsg.h"
#include "DlgMsgView.h"
#include "DlgWb.h"
#include "trace/TraceStream.h"

namespace {

// The running call's window: deleting the handle destroys the window.
class CBoardWindow final : public IWBBoardWindow {
public:
    explicit CBoardWindow(CDlgWb* dialog) : m_dialog(dialog) {}
    ~CBoardWindow() override { m_dialog->DestroyWindow(); }
    void OnWBData(const char* data, int length) override
    {
        // The dialog may have no board to draw on, and the data is then dropped.
        if (IDlgWB* board = m_dialog->GetBoard())
            board->OnWBData(data, length);
    }

private:
    CDlgWb* m_dialog;
};

}  // namespace

CDlgMsgWhiteboard::CDlgMsgWhiteboard(CDlgMsg& window, CMsgViewAsks& asks, IWBClientFactory& clients)
    : m_window(window),
      m_sound(window.Sound()),
      m_control(std::make_unique<CWBCallControl>(window.GetNotify(), window.GetLoop(), clients, asks, *this))
{
}

CDlgMsgWhiteboard::~CDlgMsgWhiteboard()
{
    // The control goes first, while this object is still whole, because it holds a reference to it
    // and may call back while it ends.
    m_control.reset();
}

std::uint32_t CDlgMsgWhiteboard::PeerId()
{
    return m_window.GetPeerInfo().userid;
}

std::uint8_t CDlgMsgWhiteboard::PeerStatus()
{
    return m_window.GetPeerInfo().status;
}

void CDlgMsgWhiteboard::ShowSystemText(const std::wstring& text)
{
    m_window.ShowSystemText(text);
}

void CDlgMsgWhiteboard::RingOnce()
{
    // The player is shared with the session window, so this also cuts off whatever it was playing
    // there.
    m_sound.Stop();
    m_sound.Play(m_window.GetProgramFolder() + L"sound/global.wav");
}

std::unique_ptr<IWBBoardWindow> CDlgMsgWhiteboard::OpenBoardWindow()
{
    CDlgMsg& window = m_window;
    // The dialog is on the heap and is ended through the returned handle. The close callback
    // captures the session window and not this object, so it does not depend on this object being
    // alive; the data callback does.
    auto* dialog = new CDlgWb(
        &window, window.GetPeerName(), window.GetProgramFolder() + L"Languages/logo.ico",
        [this](const char* data, int length) { m_control->SendWhiteboardData(data, length); },
        [&window] { window.PostWhiteboardClosed(); });
    if (!dialog->Init()) {
        // No handle exists yet at this point, so the dialog has to be destroyed directly.
        dialog->Destroy();
        return nullptr;
    }
    dialog->Show();
    return std::make_unique<CBoardWindow>(dialog);
}

void CDlgMsgWhiteboard::Trace(const std::string& line)
{
    KV_TRACE(1, "whiteboard: %s\n", line.c_str());
}

// --- the session window's whiteboard slots ---

void CDlgMsg::OpenWhiteboard()
{
    // Repeated calls keep the existing object and its call. The view must exist first, as its asks
    // object is passed by reference.
    if (!m_whiteboard && GetView())
        m_whiteboard = std::make_unique<CDlgMsgWhiteboard>(*this, GetView()->Asks(), WBClientFactory());
}

void CDlgMsg::CloseWhiteboard()
{
    if (!m_whiteboard)
        return;
    // Hanging up needs a living control, so it comes before the reset; true tells the peer.
    m_whiteboard->Control().HangupWhiteboard(true);
    m_whiteboard.reset();
}

void CDlgMsg::OnWhiteboardButton()
{
    if (m_whiteboard)
        m_whiteboard->Control().OnWhiteboardButton();
}

void CDlgMsg::OnWhiteboardClosed()
{
    if (m_whiteboard)
        m_whiteboard->Control().OnWhiteboardClosed();
}

void CDlgMsg::HangupWhiteboard(bool tellPeer)
{
    if (m_whiteboard)
        m_whiteboard->Control().HangupWhiteboard(tellPeer);
}

void CDlgMsg::AcceptWhiteboard()
{
    if (m_whiteboard)
        m_whiteboard->Control().AcceptWhiteboard();
}

void CDlgMsg::OnWbPutCall(std::uint32_t wbchannelid)
{
    if (m_whiteboard)
        m_whiteboard->Control().OnWhiteboardCall(wbchannelid);
}

void CDlgMsg::OnWbAccept()
{
    if (m_whiteboard)
        m_whiteboard->Control().OnWbAccept();
}

void CDlgMsg::OnWbHangup()
{
    if (m_whiteboard)
        m_whiteboard->Control().OnWbHangup();
}

void CDlgMsg::OnWbStart()
{
    if (m_whiteboard)
        m_whiteboard->Control().OnWbStart();
}

void CDlgMsg::OnWbAck()
{
    if (m_whiteboard)
        m_whiteboard->Control().OnWbAck();
}

void CDlgMsg::OnWbSdp(const tagMCU_ITEM& mcu)
{
    if (m_whiteboard)
        m_whiteboard->Control().OnWbSdp(mcu);
}
