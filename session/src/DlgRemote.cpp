/*
 * Shows one peer's incoming media in a pane that is both a window and the receive channel, and can
 * lend that pane to a borderless full-screen frame. OpenRemote starts the channel; from then on
 * media threads report connections and play state, and the pane posts the resulting notices and
 * layouts to the window thread through m_posts. Two timers on the same token drive reconnecting
 * and the status line. The pane owns the decision to enter or leave full screen, while the frame
 * does the reparenting both ways.
 */
#include "DlgRemote.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/log.h>
#include <wx/menu.h>

#include "CallPaneLayout.h"
#include "DlgAVStatus.h"
#include "base/TextConv.h"
#include "trace/TraceStream.h"
#include "ui/Gdi.h"

namespace {

constexpr std::uint32_t kReconnectMs = 1000;
constexpr std::uint32_t kStatusMs = 2000;

}  // namespace

// --- CDlgFullSrc ---

CDlgFullSrc::CDlgFullSrc(wxWindow* parent)
    : wxFrame(parent, IDD, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxFRAME_NO_TASKBAR | wxBORDER_NONE)
{
    // A parent that lies on no display gives wxNOT_FOUND; the first display is used then.
    const int n = wxDisplay::GetFromWindow(parent);
    const wxRect screen = wxDisplay(n == wxNOT_FOUND ? 0u : static_cast<unsigned>(n)).GetGeometry();
    // The frame reaches 3 pixels past the display on each side: a 1920x1080 display at 0,0 gives a
    // frame at -3,-3 of 1926x1086.
    SetSize(screen.x - 3, screen.y - 3, screen.width + 6, screen.height + 6);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        if (m_adopted)
            m_adopted->SetSize(GetClientSize());
    });
    Show();
}

// Both pointers are cleared before Destroy, so a late size event finds no pane to resize. The null
// call ends the frame even if nothing was adopted, and the caller must drop its pointer to it.
void CDlgFullSrc::Attach(wxWindow* pane)
{
    if (pane) {
        m_formerParent = pane->GetParent();
        pane->Reparent(this);
        pane->SetSize(0, 0, GetClientSize().x, GetClientSize().y);
        m_adopted = pane;
        return;
    }
    if (m_adopted && m_formerParent) {
        // Moving the pane back does not restore its former size; the size event makes the former
        // parent lay it out, and posting it lets the current handler finish first.
        m_adopted->Reparent(m_formerParent);
        // The former parent puts the pane back in its place.
        m_formerParent->SendSizeEvent(wxSEND_EVENT_POST);
    }
    m_adopted = nullptr;
    m_formerParent = nullptr;
    Destroy();
}

// --- CDlgRemote ---

CDlgRemote::CDlgRemote(wxWindow* parent, tagCallPaneContext& context)
    : wxPanel(parent, IDD), CAVRWnd(context.media, 0), m_context(context), m_posts(context.loop)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_status = new CDlgAVStatus(this);
    m_status->Show();
    {
        // A missing or unreadable picture is an ordinary case here; wxLogNull keeps wxWidgets from
        // showing an error for it before the fallback is tried.
        wxLogNull quiet;
        const std::wstring path = m_context.notify.GetUserImage(m_context.peerId);
        if (path.empty() || !m_picture.LoadFile(path))
            m_picture.LoadFile(m_context.programFolder + L"Languages/user_picture.bmp");
    }
    m_posts.SetTimer(kReconnectMs, [this] { CheckReconnect(); });
    m_posts.SetTimer(kStatusMs, [this] {
        const std::wstring text = StatusText();
        m_status->SetStatusText(text);
        // The strip lies on the picture's edge: the log keeps the figures.
        KV_TRACE(5, "call status: %s\n", WCS2UTF8(text).c_str());
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        LayoutPane();
    });
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        Paint(dc);
    });
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& ev) { ShowMenu(ScreenToClient(ev.GetPosition())); });
}

CDlgRemote::~CDlgRemote()
{
    // Posted work and timers capture this, so they are cancelled before anything is taken down.
    // The full-screen frame then gives the pane back, or it would keep a pointer to a dead window.
    // Closing the channel in this body matters too: the overrides and m_posts still exist here,
    // but are gone once the base destructor runs.
    m_posts.Cancel();
    if (m_full)
        m_full->Attach(nullptr);
    m_full = nullptr;
    // Receivers first, then the players and the play manager.
    CAVRWnd::Close();
}

int CDlgRemote::GetFirstMCU(tagMCU_ITEM& m)
{
    return m_context.notify.GetFirstRecvMCU(m.ip0, m.ip1, m.ip2, m.port);
}

int CDlgRemote::GetNextMCU(int index, tagMCU_ITEM& m)
{
    return m_context.notify.GetNextRecvMCU(index, m.ip0, m.ip1, m.ip2, m.port);
}

tagAVProxy CDlgRemote::GetProxy()
{
    return m_context.Proxy();
}

// Call type 2 is the voice call: video is switched off before the channel opens. The relay
// addresses are set only after Open has succeeded, and on failure m_opened stays false for IsOpen.
bool CDlgRemote::OpenRemote(const tagAVChannelItem& item, int callType)
{
    m_callType = callType;
    if (callType == 2)
        SetRecvVideo(false);
    m_opened = Open(this, item.audiochannelid, item.videochannelid, m_context.peerId, m_context.selfId);
    if (!m_opened)
        return false;
    SetAudioMCU(item.audiochannelid, {item.audiomcuip0, item.audiomcuip1, item.audiomcuip2, item.audiomcuport});
    SetVideoMCU(item.videochannelid, {item.videomcuip0, item.videomcuip1, item.videomcuip2, item.videomcuport});
    LayoutPane();
    return true;
}

// Runs on a media thread: the base class does its part at once, and the notice waits for the
// window thread.
void CDlgRemote::OnAudioReceiverConnected(std::uint32_t ip)
{
    CAVRWnd::OnAudioReceiverConnected(ip);
    m_posts.Post([this] { Notice(false); });
}

void CDlgRemote::OnVideoReceiverConnected(std::uint32_t ip)
{
    CAVRWnd::OnVideoReceiverConnected(ip);
    m_posts.Post([this] { Notice(true); });
}

// m_playing is atomic because this thread writes it while Paint reads it on the window thread.
void CDlgRemote::OnVideoPlayState(bool playing)
{
    m_playing = playing;
    m_posts.Post([this] { LayoutPane(); });
}

// Audio is announced for any call type, video only for type 1. The direct and TCP flags are read
// when the posted call runs, so the text gives the state at that moment.
void CDlgRemote::Notice(bool video)
{
    if (video && m_callType != 1)
        return;
    if (!m_context.systemText)
        return;
    const bool direct = video ? IsVideoDirect() : IsAudioDirect();
    const bool tcp = video ? IsVideoTCP() : IsAudioTCP();
    const std::wstring notice = ConnectedNotice(video, direct, tcp);
    KV_TRACE(3, "call: %s\n", WCS2UTF8(notice).c_str());
    m_context.systemText(notice);
}

std::wstring CDlgRemote::StatusText()
{
    return CallStatusText(m_context.peerName, GetAudioBitrate(), GetAudioLostCount(), GetVideoBitrate(),
                          GetVideoLostCount());
}

void CDlgRemote::LayoutPane()
{
    const wxSize c = GetClientSize();
    const int top = m_status->BandHeight();
    // The video takes what is left under the band: 240 high with a band of 20 leaves 220, and a
    // pane lower than the band gets 0 rather than a negative height.
    SetVideoPosition(0, top, c.x, std::max(0, c.y - top));
    m_status->SetSize(0, 0, c.x, CDlgAVStatus::kHeight);
    Refresh(false);
}

// Fills black while video plays, otherwise white with the peer's picture stretched from row 10
// down. Scale needs a positive size, hence the tests: a height of 11 still draws one row, 10 draws
// none.
void CDlgRemote::Paint(wxDC& dc)
{
    const wxSize c = GetClientSize();
    FillSolidRect(dc, CRect(0, 0, c.x, c.y), m_playing ? 0 : 0x00FFFFFF);
    if (!m_playing && m_picture.IsOk() && c.x > 0 && c.y > 10)
        dc.DrawBitmap(wxBitmap(m_picture.Scale(c.x, c.y - 10)), 0, 10);
}

std::vector<CDlgRemote::tagItem> CDlgRemote::MenuState() const
{
    return {
        {ID_MENU_STATUS, m_status->IsShown(), true},
        {ID_MENU_FULLSCREEN, m_full != nullptr, true},
        {ID_MENU_RECV_AUDIO, GetRecvAudio(), true},
        {ID_MENU_RECV_VIDEO, GetRecvVideo(), m_callType != 2},
    };
}

void CDlgRemote::ShowMenu(const wxPoint& at)
{
    // The texts pair with MenuState by position, so both lists must keep the same order and
    // length; the separator before index 2 divides window items from receiving ones.
    static const wchar_t* const texts[] = {L"标题栏(&I)...", L"全屏(&F)", L"接收音频(&A)", L"接收视频(&P)"};
    wxMenu menu;
    const std::vector<tagItem> items = MenuState();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i == 2)
            menu.AppendSeparator();
        wxMenuItem* item = menu.AppendCheckItem(items[i].id, texts[i]);
        item->Check(items[i].checked);
        item->Enable(items[i].enabled);
    }
    const int id = GetPopupMenuSelectionFromUser(menu, at);
    if (id == wxID_NONE)
        return;
    KV_TRACE(3, "call pane menu: %d\n", id);
    RunMenuCommand(id);
}

void CDlgRemote::RunMenuCommand(int id)
{
    switch (id) {
    case ID_MENU_STATUS:
        m_status->Show(!m_status->IsShown());
        LayoutPane();
        break;
    case ID_MENU_FULLSCREEN:
        ToggleFullScreen();
        break;
    case ID_MENU_RECV_AUDIO:
        SetRecvAudio(!GetRecvAudio());
        break;
    case ID_MENU_RECV_VIDEO:
        // Repeats the menu's disabled state, since RunMenuCommand can be called without the menu.
        if (m_callType != 2)
            SetRecvVideo(!GetRecvVideo());
        break;
    default:
        break;
    }
}

void CDlgRemote::ToggleFullScreen()
{
    if (m_full) {
        CDlgFullSrc* full = m_full;
        // Cleared first, because Attach(nullptr) destroys the frame and IsFullScreen and MenuState
        // must no longer see it.
        m_full = nullptr;
        full->Attach(nullptr);
        return;
    }
    m_full = new CDlgFullSrc(wxGetTopLevelParent(this));
    m_full->Attach(this);
}
