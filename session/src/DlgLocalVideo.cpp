/*
 * Runs the sending side of a call: the camera pane captures and sends the user's sound and video,
 * and the manager chooses between that camera and a media file as the video source. The bar's
 * requests reach the manager through ICallBarOwner, and it forwards those for camera and
 * microphone to the camera pane. Sender and camera callbacks can come from other threads, so they
 * post their window work through m_posts. The same token drives the timers for status text,
 * reconnect check and input level. On teardown the media file stops first, then the captures,
 * while the child windows still exist.
 */
#include "DlgLocalVideo.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/menu.h>

#include "CallPaneLayout.h"
#include "DlgAVStatus.h"
#include "DlgMediaChannel.h"
#include "base/TextConv.h"
#include "ini/IniFile.h"
#include "interfaces/AudioCtrl.h"
#include "ui/Gdi.h"

namespace {

// Timer periods in milliseconds: the status text is renewed every two seconds, the connection
// checked every second and the input level read five times a second.
constexpr std::uint32_t kStatusMs = 2000;
constexpr std::uint32_t kReconnectMs = 1000;
constexpr std::uint32_t kLevelMs = 200;
// The voice engine's input level runs 0 .. 9; the meter's full scale is
// the slider's.
constexpr int kVoiceLevelTop = 9;

wxImage LoadPicture(const std::wstring& path, const std::wstring& fallback)
{
    wxImage image;
    // Keeps wxWidgets from reporting a failed load to the user, since a missing picture is an
    // expected case here.
    wxLogNull quiet;
    if (!path.empty() && image.LoadFile(path))
        return image;
    if (image.LoadFile(fallback))
        return image;
    // When both files fail the image is invalid; Paint tests IsOk and then leaves the pane white.
    return wxImage();
}

}  // namespace

CDlgLocalVideo::CDlgLocalVideo(wxWindow* parent, tagCallPaneContext& context, std::function<void(int)> micLevel)
    : wxPanel(parent, IDD),
      CAVChannelCapture(context.media),
      m_context(context),
      m_micLevel(std::move(micLevel)),
      m_posts(context.loop)
{
    // wxAutoBufferedPaintDC requires this background style, and it stops the system from erasing
    // the pane before each paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Open(this);
    m_status = new CDlgAVStatus(this);
    m_status->Show();
    m_picture = LoadPicture(m_context.notify.GetUserImage(m_context.selfId),
                            m_context.programFolder + L"Languages/user_picture.bmp");
    m_posts.SetTimer(kStatusMs, [this] { m_status->SetStatusText(StatusText()); });
    m_posts.SetTimer(kReconnectMs, [this] { CheckReconnect(); });
    m_posts.SetTimer(kLevelMs, [this] {
        if (!HasAudioCapture())
            return;
        // Multiplying before dividing keeps the integer steps: level 9 gives the full scale, and
        // level 3 a third of it. The same value goes to the status line and to the callback, which
        // feeds the bar's slider.
        const int level = GetAudioInputLevel() * tagCallLevelMeter::kFullScale / kVoiceLevelTop;
        m_status->SetVolume(level);
        if (m_micLevel)
            m_micLevel(level);
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        LayoutPane();
    });
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        Paint(dc);
    });
    // The event carries screen coordinates, while the popup call in ShowMenu expects client ones.
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& ev) { ShowMenu(ScreenToClient(ev.GetPosition())); });
}

CDlgLocalVideo::~CDlgLocalVideo()
{
    // The timers and posted calls capture this pane, so they are cancelled before Release takes
    // down what they use.
    m_posts.Cancel();
    // Both captures stop, then the senders and channels go.
    Release();
}

int CDlgLocalVideo::GetFirstMCU(tagMCU_ITEM& m)
{
    return m_context.notify.GetFirstSendMCU(m.ip0, m.ip1, m.ip2, m.port);
}

int CDlgLocalVideo::GetNextMCU(int index, tagMCU_ITEM& m)
{
    return m_context.notify.GetNextSendMCU(index, m.ip0, m.ip1, m.ip2, m.port);
}

tagAVProxy CDlgLocalVideo::GetProxy()
{
    return m_context.Proxy();
}

void CDlgLocalVideo::OnAudioSenderConnected(std::uint32_t ip)
{
    CAVChannelCapture::OnAudioSenderConnected(ip);
    // The relay is read when the posted call runs, not when the sender connected, so two quick
    // reconnects can both announce the newer one. An empty relay is not announced. The flag passed
    // on is false for sound and true for video.
    m_posts.Post([this] {
        const tagMCU_ITEM mcu = GetAudioMCU();
        if (!IsEmptyMCU(mcu) && m_context.sendMCUChange)
            m_context.sendMCUChange(false, mcu);
    });
}

void CDlgLocalVideo::OnVideoSenderConnected(std::uint32_t ip)
{
    CAVChannelCapture::OnVideoSenderConnected(ip);
    m_posts.Post([this] {
        const tagMCU_ITEM mcu = GetVideoMCU();
        if (!IsEmptyMCU(mcu) && m_context.sendMCUChange)
            m_context.sendMCUChange(true, mcu);
    });
}

void CDlgLocalVideo::OnVideoCapState(bool running)
{
    // Stored before the post, so that the repaint which LayoutPane requests already sees the new
    // state and picks between black and the user's picture.
    m_videoRunning = running;
    m_posts.Post([this] { LayoutPane(); });
}

void CDlgLocalVideo::GetAVChannelItem(tagAVChannelItem& item)
{
    item.audiochannelid = GetAudioChannelID();
    item.videochannelid = GetVideoChannelID();
    // Each relay is fetched once and then split up, so its three addresses and port come from the
    // same reading.
    const tagMCU_ITEM a = GetAudioMCU();
    const tagMCU_ITEM v = GetVideoMCU();
    item.audiomcuip0 = a.ip0;
    item.audiomcuip1 = a.ip1;
    item.audiomcuip2 = a.ip2;
    item.audiomcuport = a.port;
    item.videomcuip0 = v.ip0;
    item.videomcuip1 = v.ip1;
    item.videomcuip2 = v.ip2;
    item.videomcuport = v.port;
}

bool CDlgLocalVideo::StartCameraFromSettings()
{
    // The file is read at each start, so changed settings take effect the next time the camera
    // starts. A missing key gives the default named in its call: device 0, size 3, no
    // deinterlacing, denoising on.
    const CIniFile ini(m_context.programFolder + L"VUVIVI.INI");
    const std::wstring section = L"Video";
    return StartVideoCapture(EncodableVideoCodec(ini.ReadInt(L"VideoCodec", section, 0)),
                             ini.ReadInt(L"VideoDevice", section, 0),
                             static_cast<KVVIDEO_SIZE_TYPE>(ini.ReadInt(L"VideoSize", section, 3)),
                             static_cast<FRAME_RATE_TYPE>(ini.ReadInt(L"VideoFrame", section, 1)),
                             static_cast<KVVIDEO_QUALITY_TYPE>(ini.ReadInt(L"VideoQuality", section, 3)),
                             ini.ReadBool(L"Deinterlace", section, false), ini.ReadBool(L"Denoising", section, true));
}

bool CDlgLocalVideo::StartMicrophone()
{
    if (!StartAudioCapture())
        return false;
    // The voice channel is used without a null test, which relies on a successful
    // StartAudioCapture having set it. The gain is applied here because SetMicGain may have been
    // called while no channel existed.
    IVoiceCaptureChannel* voice = m_voice;
    voice->SetSourceKey(m_context.selfId);
    voice->SetInputGain(m_micGain);
    return true;
}

void CDlgLocalVideo::SetMicGain(float gain)
{
    // Kept even without a channel, so that StartMicrophone can apply it later.
    m_micGain = gain;
    if (IVoiceCaptureChannel* voice = m_voice)
        voice->SetInputGain(gain);
}

float CDlgLocalVideo::GetMicGain()
{
    // A running channel is asked for its actual gain; otherwise the stored one answers.
    IVoiceCaptureChannel* voice = m_voice;
    return voice ? voice->GetInputGain() : m_micGain;
}

std::wstring CDlgLocalVideo::StatusText()
{
    return CallStatusText(m_context.selfName, GetAudioBitrate(), GetAudioSenderID(), GetVideoBitrate(),
                          GetVideoSenderID());
}

void CDlgLocalVideo::LayoutPane()
{
    const wxSize c = GetClientSize();
    // The video starts below the band the status line reports, so this must run again whenever
    // that line is shown or hidden.
    const int top = m_status->BandHeight();
    SetVideoPosition(0, top, c.x, std::max(0, c.y - top));
    m_status->SetSize(0, 0, c.x, CDlgAVStatus::kHeight);
    // No background erase is needed, because Paint fills the whole client area.
    Refresh(false);
}

void CDlgLocalVideo::Paint(wxDC& dc)
{
    const wxSize c = GetClientSize();
    if (m_videoRunning) {
        FillSolidRect(dc, CRect(0, 0, c.x, c.y), 0);
        return;
    }
    // The own picture in a 1-pixel white frame while no camera runs.
    FillSolidRect(dc, CRect(0, 0, c.x, c.y), 0x00FFFFFF);
    // The frame takes one pixel on each side, so a 162 by 122 pane shows the picture at 160 by
    // 120, stretched without regard to its proportions. A pane of 2 pixels or less would ask Scale
    // for an empty image.
    if (m_picture.IsOk() && c.x > 2 && c.y > 2)
        dc.DrawBitmap(wxBitmap(m_picture.Scale(c.x - 2, c.y - 2)), 1, 1);
}

void CDlgLocalVideo::ShowMenu(const wxPoint& at)
{
    wxMenu menu;
    menu.AppendCheckItem(ID_MENU_STATUS, L"标题栏(&I)")->Check(m_status->IsShown());
    menu.Append(ID_MENU_PROPERTIES, L"摄象机设置(&P)...");
    menu.AppendSeparator();
    menu.AppendCheckItem(ID_MENU_ANS, L"噪声抑制(&Z)")->Check(IsEnableAns());
    menu.AppendCheckItem(ID_MENU_AEC, L"回声消除(&E)")->Check(IsEnableAec());
    menu.AppendCheckItem(ID_MENU_AGC, L"自动增益(&C)")->Check(IsEnableAGC());
    menu.AppendSeparator();
    menu.AppendCheckItem(ID_MENU_DENOISE, L"图象去噪(&A)")->Check(IsDenoise());
    menu.AppendCheckItem(ID_MENU_DEINTERLACE, L"防止隔行扫描(&G)")->Check(IsDeinterlace());
    // This waits until the menu closes and gives wxID_NONE when it is dismissed.
    const int id = GetPopupMenuSelectionFromUser(menu, at);
    if (id != wxID_NONE)
        RunMenuCommand(id);
}

// Each switch is flipped from its current state, not from the menu's check mark, so the command
// also works without the menu. Unknown ids do nothing.
void CDlgLocalVideo::RunMenuCommand(int id)
{
    switch (id) {
    case ID_MENU_STATUS:
        m_status->Show(!m_status->IsShown());
        LayoutPane();
        break;
    case ID_MENU_PROPERTIES:
        ShowDevicePropertyPage();
        break;
    case ID_MENU_ANS:
        EnableAns(!IsEnableAns());
        break;
    case ID_MENU_AEC:
        EnableAec(!IsEnableAec());
        break;
    case ID_MENU_AGC:
        EnableAGC(!IsEnableAGC());
        break;
    case ID_MENU_DENOISE:
        SetDenoise(!IsDenoise());
        break;
    case ID_MENU_DEINTERLACE:
        SetDeinterlace(!IsDeinterlace());
        break;
    default:
        break;
    }
}

// --- CDlgLocalVideoMgr ---

CDlgLocalVideoMgr::CDlgLocalVideoMgr(wxWindow* parent, tagCallPaneContext& context,
                                     std::function<void(float)> speakerGain, std::function<bool(bool)> speakerMute,
                                     std::function<float()> speakerGainNow)
    : wxPanel(parent, IDD),
      m_context(context),
      m_speakerGain(std::move(speakerGain)),
      m_speakerMute(std::move(speakerMute)),
      m_speakerGainNow(std::move(speakerGainNow))
{
    // The order matters: the camera pane's level callback uses the bar, and the media pane is
    // given the camera pane.
    m_bar = new CDlgCtrl(this, *this, context.icons);
    m_video = new CDlgLocalVideo(this, context, [this](int level) { m_bar->SetMicLevel(level); });
    m_media = new CDlgMediaChannel(this, context, *m_video);
    m_media->Hide();
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        LayoutPane();
    });
}

CDlgLocalVideoMgr::~CDlgLocalVideoMgr()
{
    // The file feeds the camera pane's channels: it stops first.
    ReleaseMedia();
    // Done while the camera pane still exists; the base class destroys the child windows only
    // after this body.
    m_bar->StopAll();
}

// Clearing the pointer makes a second call harmless and tells the other methods that no media pane
// is left.
void CDlgLocalVideoMgr::ReleaseMedia()
{
    if (m_media)
        m_media->Release();
    m_media = nullptr;
}

void CDlgLocalVideoMgr::LayoutPane()
{
    const wxSize c = GetClientSize();
    const tagLocalCallRects r = LocalCallLayout(CSize(c.x, c.y));
    // Both video panes get the same rectangle; StartLocalVideo decides which of them is visible.
    m_video->SetSize(ToWx(r.video));
    if (m_media)
        m_media->SetSize(ToWx(r.video));
    m_bar->SetSize(ToWx(r.bar));
}

bool CDlgLocalVideoMgr::StartLocalVideo()
{
    std::wstring path;
    // The host decides by its return value: true with a path plays that file, and false or no
    // callback uses the camera.
    if (m_context.mediaFile && m_context.mediaFile(path)) {
        // The file's media enter the camera pane's channels, whose senders
        // the call started and announced; no sender of the media pane's own
        // starts.
        if (!m_media)
            return false;
        m_bar->Disable();
        m_video->Hide();
        m_media->Show();
        LayoutPane();
        // A file that cannot be opened gives up the media pane for good, so later requests to play
        // a file return false above.
        if (!m_media->Open(path)) {
            ReleaseMedia();
            return false;
        }
        return true;
    }
    // An earlier file may have left the bar disabled and the camera pane hidden, so both are
    // restored before the camera starts.
    m_bar->Enable();
    if (m_media)
        m_media->Hide();
    m_video->Show();
    return m_video->StartCameraFromSettings();
}

void CDlgLocalVideoMgr::StopLocalVideo()
{
    // The file is stopped before the capture whose channels it feeds. StopVideoCapture runs in
    // either case.
    if (m_media && m_media->HasFile())
        m_media->OnStop();
    m_video->StopVideoCapture();
}

bool CDlgLocalVideoMgr::StartLocalAudio()
{
    return m_video->StartMicrophone();
}

void CDlgLocalVideoMgr::StopLocalAudio()
{
    m_video->StopAudioCapture();
}

void CDlgLocalVideoMgr::SetMicVolume(float volume)
{
    m_video->SetMicGain(volume);
}

float CDlgLocalVideoMgr::GetMicVolume()
{
    return m_video->GetMicGain();
}
