/*
 * Shows a media file in a pane with a status band on top and, when the menu asks for it, a control
 * bar at the bottom. Clicks on the bar go through CDlgPlayCtlNotify to the channel, and the
 * channel's changes come back through the IPlayCtlView calls. The pane's timers and posted calls
 * share m_posts, which is cancelled before the channel is released. Open comes first; Release ends
 * with the window gone.
 */
#include "DlgMediaChannel.h"

#include <cstdlib>
#include <cstring>

#include <wx/dcclient.h>
#include <wx/menu.h>

#include "DlgAVStatus.h"
#include "SessionArt.h"
#include "ui/Gdi.h"
#include "uibase/MeSlider.h"
#include "uibase/WBButton.h"
#include "uibase/WindowMessage.h"

namespace {

constexpr std::uint32_t kPositionMs = 500;
constexpr std::uint32_t kReconnectMs = 1000;
constexpr std::uint32_t kStatusMs = 2000;
// The slider's message: first parameter not 0 once the thumb is let go.
constexpr UINT kSliderMessage = WM_USER + 1024;

// wxImage frees this block with free(), so it must come from malloc and not new[]. Three bytes a
// pixel: the play strip of 128 by 16 takes 6144.
wxImage Picture(const unsigned char* rgb, int w, int h)
{
    const std::size_t bytes = static_cast<std::size_t>(w) * h * 3;
    auto* data = static_cast<unsigned char*>(std::malloc(bytes));
    std::memcpy(data, rgb, bytes);
    return wxImage(w, h, data);  // the image takes the block
}

}  // namespace

CDlgPlayCtl::CDlgPlayCtl(wxWindow* parent, CDlgPlayCtlNotify& notify)
    : wxPanel(parent, IDD, wxDefaultPosition, wxSize(140, kHeight)), m_notify(notify)
{
    m_slider = new MeSlider(this, IDC_SLIDER, CRect(30, 0, 140, 15));
    m_slider->LoadBitmaps(Picture(kSessionBitmap1085, 16, 16), Picture(kSessionBitmap1084, 16, 16),
                          Picture(kSessionBitmap1083, 8, 16));
    m_slider->SetNotifyMessage(kSliderMessage);
    m_play = new CWBButton(this, IDC_PLAY, CRect(0, 0, 12, 15));
    m_play->LoadBitmaps(Picture(kSessionBitmap1087, 16 * 8, 16), 8);
    m_stop = new CWBButton(this, IDC_STOP, CRect(14, 0, 26, 15));
    m_stop->LoadBitmaps(Picture(kSessionBitmap1086, 16 * 5, 16), 5);
    m_slider->Disable();
    m_play->Disable();
    // The play button shows the play picture until something plays.
    m_play->ChangMod(1);
    m_play->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPlayButton(); });
    m_stop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_notify.OnStop(); });
    Bind(EVT_WINDOW_MESSAGE, [this](wxCommandEvent& ev) {
        if (static_cast<UINT>(ev.GetId()) == kSliderMessage)
            OnSliderMoved(ev.GetInt() != 0);
        else
            ev.Skip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        LayoutPane();
    });
    LayoutPane();
}

void CDlgPlayCtl::LayoutPane()
{
    const wxSize c = GetClientSize();
    const int top = c.y / 2 - 8;
    m_play->SetSize(0, top, 16, 16);
    m_stop->SetSize(16, top, 16, 16);
    m_slider->SetSize(32, top, std::max(0, c.x - 32), 16);
}

void CDlgPlayCtl::SetPos(int pos)
{
    m_slider->SetPos(pos);
}

int CDlgPlayCtl::GetPos() const
{
    return m_slider->GetPos();
}

// State 0 means playing. Another value changes the picture alone, so a paused file keeps its stop
// button and slider as they were.
void CDlgPlayCtl::SetPlayState(int state)
{
    m_playState = state;
    m_play->ChangMod(state);
    if (state == 0) {
        m_stop->Enable();
        m_slider->Enable();
    }
}

void CDlgPlayCtl::ShowPlaying()
{
    m_playState = 0;
    m_play->SetCheck(false);
    m_play->ChangMod(0);
    m_slider->Enable();
    m_play->Enable();
    m_stop->Enable();
    m_slider->SetRange(0, m_notify.GetDuration());
    m_slider->SetPos(0);
}

void CDlgPlayCtl::ShowStopped()
{
    m_playState = 1;
    m_play->SetCheck(true);
    m_play->ChangMod(1);
    m_slider->SetPos(0);
    m_slider->Disable();
    m_play->Enable();
    m_stop->Disable();
}

// Flips between 0 (playing) and 1: from 0 the channel is told OnPlayPause(true), from 1
// OnPlayPause(false). The picture is left to SetPlayState.
void CDlgPlayCtl::OnPlayButton()
{
    m_playState = m_playState == 0 ? 1 : 0;
    m_notify.OnPlayPause(m_playState != 0);
}

void CDlgPlayCtl::OnSliderMoved(bool released)
{
    m_notify.OnSeek(released, m_slider->GetPos());
}

CDlgMediaChannel::CDlgMediaChannel(wxWindow* parent, tagCallPaneContext& context, CAVChannelCapture& camera)
    : wxPanel(parent, IDD), CMediaChannelCapture(context, camera), m_posts(context.loop)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_status = new CDlgAVStatus(this);
    m_status->Show();
    m_bar = new CDlgPlayCtl(this, *this);
    m_bar->Hide();
    SetPlayCtlView(m_bar);
    m_posts.SetTimer(kReconnectMs, [this] { CheckReconnect(); });
    m_posts.SetTimer(kStatusMs, [this] { m_status->SetStatusText(StatusText()); });
    m_posts.SetTimer(kPositionMs, [this] { OnPositionTimer(); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        LayoutPane();
    });
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        // A wxPaintDC has to be made in a paint handler even when nothing is drawn, so it stands
        // before the test.
        wxPaintDC dc(this);
        // The library's video window covers the rest; without a picture the
        // pane stays black.
        if (PaintsBlack()) {
            dc.SetBrush(*wxBLACK_BRUSH);
            dc.SetPen(*wxBLACK_PEN);
            dc.DrawRectangle(GetClientRect());
        }
    });
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& ev) { ShowMenu(ScreenToClient(ev.GetPosition())); });
}

// Covers a window that its parent deletes without Release. The base's Release is named outright
// because the override would call Destroy on a window already going away.
CDlgMediaChannel::~CDlgMediaChannel()
{
    m_posts.Cancel();
    SetPlayCtlView(nullptr);
    CMediaChannelCapture::Release();
}

// True means the channel accepted the path, not that the file plays: OpenFile runs later from the
// loop, and its result does not come back here.
bool CDlgMediaChannel::Open(const std::wstring& path)
{
    if (!CMediaChannelCapture::Open(this, path))
        return false;
    m_posts.Post([this] { OpenFile(GetFilePath()); });
    return true;
}

// The flag makes a second call return at once. Timers and posts stop before the channel goes, as
// they call into it; Destroy comes last because a child window is deleted inside it.
void CDlgMediaChannel::Release()
{
    if (m_released)
        return;
    m_released = true;
    m_posts.Cancel();
    SetPlayCtlView(nullptr);
    CMediaChannelCapture::Release();
    Destroy();
}

void CDlgMediaChannel::OnMediaFileState(bool built)
{
    CMediaChannelCapture::OnMediaFileState(built);
    if (built)
        m_posts.Post([this] { LayoutPane(); });
}

// The video gets what the band and the bar leave: a height of 300 with a band of 20 and the bar
// shown gives 300 - 16 - 20 = 264. The bar is placed even while hidden, so it is in position when
// shown.
void CDlgMediaChannel::LayoutPane()
{
    const wxSize c = GetClientSize();
    const int bar = m_barShown ? static_cast<int>(CDlgPlayCtl::kHeight) : 0;
    const int top = m_status->BandHeight();
    SetVideoPosition(0, top, c.x, std::max(0, c.y - bar - top));
    m_status->SetSize(0, 0, c.x, CDlgAVStatus::kHeight);
    m_bar->SetSize(0, c.y - CDlgPlayCtl::kHeight, c.x, CDlgPlayCtl::kHeight);
    Refresh(false);
}

void CDlgMediaChannel::ShowMenu(const wxPoint& at)
{
    wxMenu menu;
    menu.AppendCheckItem(ID_MENU_STATUS, L"标题栏(&I)...")->Check(m_status->IsShown());
    menu.AppendCheckItem(ID_MENU_MUTE, L"静音(&M)")->Check(IsMute());
    menu.AppendCheckItem(ID_MENU_CONTROLS, L"控制栏(&C)")->Check(m_barShown);
    const int id = GetPopupMenuSelectionFromUser(menu, at);
    if (id != wxID_NONE)
        RunMenuCommand(id);
}

// The menu is built afresh with check marks from the live state, so a command here needs only to
// flip that state.
void CDlgMediaChannel::RunMenuCommand(int id)
{
    switch (id) {
    case ID_MENU_MUTE:
        SetMute(!IsMute());
        break;
    case ID_MENU_CONTROLS:
        m_barShown = !m_barShown;
        m_bar->Show(m_barShown);
        LayoutPane();
        break;
    case ID_MENU_STATUS:
        m_status->Show(!m_status->IsShown());
        LayoutPane();
        break;
    default:
        break;
    }
}
