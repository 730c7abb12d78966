/*
 * Runs one relay sender for each medium of a call and feeds captured audio and video into the
 * fan-out channels. A start creates the sender on the medium's current relay; CheckReconnect drops
 * a broken sender, lets StepRelayWalk decide whether to change relay, and starts again. A medium's
 * index, relay and useTCP outlive its sender, which is how the walk continues from one attempt to
 * the next. The capture half passes key-frame requests back to the camera or its substitute.
 */
#include "AVChannel.h"

#include "RelayWalk.h"
#include "base/Ssrc.h"

CAVChannel::CAVChannel(IAVMediaFactory& factory)
    : m_factory(factory), m_audioChannel(GenerateSSRC()), m_videoChannel(GenerateSSRC())
{
}

CAVChannel::~CAVChannel() = default;

void CAVChannel::Release()
{
    // Stopping also clears wanted, so a later CheckReconnect does not bring the senders back.
    StopAudioSender();
    StopVideoSender();
    m_audio.wanted = m_video.wanted = false;
    m_audioChannel.ReleaseConnections();
    m_videoChannel.ReleaseConnections();
}

template <class Sender, class Make>
bool CAVChannel::StartSender(tagMedium<Sender>& m, int mode, Make make)
{
    // An index of -1 means no relay has been taken yet. If the ring is empty on a first start, the
    // return below leaves wanted false, and CheckReconnect will not retry.
    if (m.index == -1)
        m.index = GetFirstMCU(m.mcu);
    if (m.index == -1)
        return false;
    if (m.sender)
        return true;
    const tagAVProxy proxy = GetProxy();
    if (proxy.type != 0) {
        // The proxy forces TCP for this sender only; m.useTCP is not written here.
        m.sender = make(true, proxy);
    } else {
        ApplyTransMode(m.useTCP, mode);
        m.sender = make(m.useTCP, tagAVProxy{});
    }
    // Set whether or not a sender was made: a null result with wanted true is what CheckMedium
    // reads as a failure.
    m.wanted = true;
    if (m.sender)
        m.sender->Enable(true);
    return m.sender != nullptr;
}

bool CAVChannel::StartAudioSender()
{
    return StartSender(m_audio, GetAudioTransMode(), [this](bool tcp, const tagAVProxy& proxy) {
        return tcp ? m_factory.CreateAudioSenderTCP(*this, GetAudioChannelID(), m_audio.mcu, proxy)
                   : m_factory.CreateAudioSenderUDP(*this, GetAudioChannelID(), m_audio.mcu);
    });
}

bool CAVChannel::StartVideoSender()
{
    return StartSender(m_video, GetVideoTransMode(), [this](bool tcp, const tagAVProxy& proxy) {
        return tcp ? m_factory.CreateVideoSenderTCP(*this, GetVideoChannelID(), m_video.mcu, proxy)
                   : m_factory.CreateVideoSenderUDP(*this, GetVideoChannelID(), m_video.mcu);
    });
}

// Keeps index and mcu, so the next start uses the same relay. With wanted cleared, CheckMedium
// takes the missing sender as intended.
void CAVChannel::StopAudioSender()
{
    if (m_audio.sender)
        m_audio.sender->ReleaseConnections();
    m_audio.sender = nullptr;
    m_audio.wanted = false;
    m_audioConnected = 0;
}

void CAVChannel::StopVideoSender()
{
    if (m_video.sender)
        m_video.sender->ReleaseConnections();
    m_video.sender = nullptr;
    m_video.wanted = false;
    m_videoConnected = 0;
}

std::uint32_t CAVChannel::GetAudioSenderID()
{
    return m_audio.sender ? m_audio.sender->GetAudioSenderID() : 0;
}

std::uint32_t CAVChannel::GetAudioSenderRatio()
{
    if (!m_audio.sender)
        return 0;
    const std::uint32_t sent = m_audio.sender->GetSentFrameCount();
    // A whole percentage, rounded down: an ID of 450 with 500 frames sent gives 90. Up to 300 sent
    // frames the result is 0, which also rules out a division by zero.
    return sent > 300 ? m_audio.sender->GetAudioSenderID() * 100 / sent : 0;
}

std::uint32_t CAVChannel::GetAudioBufferingFrameCount()
{
    return m_audio.sender ? m_audio.sender->GetBufferingFrameCount() : 0;
}

std::uint32_t CAVChannel::GetVideoSenderID()
{
    return m_video.sender ? m_video.sender->GetVideoSenderID() : 0;
}

template <class Sender>
bool CAVChannel::CheckMedium(tagMedium<Sender>& m, int mode, std::atomic<std::uint32_t>& connected)
{
    // With a sender, its own state decides; without one, only a medium that is still wanted counts
    // as broken, so a stopped or never started one is left alone.
    const bool broken = m.sender ? m.sender->IsDisconnected() : m.wanted;
    if (!broken)
        return false;
    if (m.sender)
        m.sender->ReleaseConnections();
    m.sender = nullptr;
    connected = 0;
    // On false, index and mcu stay as they are and the restart goes to the same relay.
    if (StepRelayWalk(m.useTCP, mode, GetProxy().type))
        m.index = GetNextMCU(m.index, m.mcu);
    return true;
}

// The results of the starts can be ignored: wanted stays true, so a start that gave no sender is
// found at the next call, which walks on.
void CAVChannel::CheckReconnect()
{
    if (CheckMedium(m_video, GetVideoTransMode(), m_videoConnected))
        StartVideoSender();
    if (CheckMedium(m_audio, GetAudioTransMode(), m_audioConnected))
        StartAudioSender();
}

tagMCU_ITEM CAVChannel::GetAudioMCU() const
{
    // mcu is filled in before the sender is even created, so the connected value decides whether
    // it may be reported.
    return m_audioConnected != 0 ? m_audio.mcu : tagMCU_ITEM{};
}

tagMCU_ITEM CAVChannel::GetVideoMCU() const
{
    return m_videoConnected != 0 ? m_video.mcu : tagMCU_ITEM{};
}

// --- CAVChannelCapture ---

void CAVChannelCapture::Release()
{
    // The captures' callbacks end before the channels are emptied.
    StopAudioCapture();
    StopVideoCapture();
    CAVChannel::Release();
}

bool CAVChannelCapture::Open(wxWindow* preview)
{
    if (!preview)
        return false;
    // Must be set before StartVideoCapture, which hands the window to the factory.
    m_preview = preview;
    return Init();
}

bool CAVChannelCapture::StartAudioCapture()
{
    if (!m_voice)
        m_voice = m_factory.CreateVoiceCaptureChannel(*this);
    return m_voice != nullptr;
}

void CAVChannelCapture::StopAudioCapture()
{
    if (m_voice)
        m_voice.load()->Release();
    m_voice = nullptr;
}

int CAVChannelCapture::GetAudioBitrate()
{
    return m_voice ? static_cast<int>(m_voice.load()->GetBitrate()) : 0;
}

int CAVChannelCapture::GetAudioInputLevel()
{
    return m_voice ? m_voice.load()->GetInputLevel() : 0;
}

bool CAVChannelCapture::StartVideoCapture(KVVIDEO_CODEC_TYPE codec, int device, KVVIDEO_SIZE_TYPE size,
                                          FRAME_RATE_TYPE rate, KVVIDEO_QUALITY_TYPE quality, bool deinterlace,
                                          bool denoise)
{
    // A running camera keeps its settings and the arguments are ignored, so call StopVideoCapture
    // first to change them. The factory takes denoise before deinterlace, the reverse of this
    // signature. In this class m_video is the camera; it hides the base class's private sender
    // medium of the same name.
    if (!m_video)
        m_video =
            m_factory.CreateVideoCaptureMgr(m_preview, device, codec, size, rate, quality, denoise, deinterlace, *this);
    return m_video != nullptr;
}

void CAVChannelCapture::StopVideoCapture()
{
    // Released through the pointer before it is cleared; from then on the camera calls do nothing
    // or return false.
    if (m_video)
        m_video.load()->Release();
    m_video = nullptr;
}

void CAVChannelCapture::SetVideoPosition(int x, int y, int w, int h)
{
    if (m_video)
        m_video.load()->SetVideoPosition(x, y, w, h);
}

void CAVChannelCapture::RequestKeyFrame()
{
    // The substitute source is asked only while there is no camera. Its pointer is read once into
    // a local, so a SetKeyFrameSource(nullptr) on another thread cannot make it null between the
    // test and the call.
    if (m_video)
        m_video.load()->RequestKeyFrame();
    else if (IKeyFrameSource* source = m_keySource)
        source->RequestKeyFrame();
}

void CAVChannelCapture::ShowDevicePropertyPage()
{
    if (m_video)
        m_video.load()->ShowDevicePropertyPage();
}

bool CAVChannelCapture::SaveSnapshot(const std::wstring& path)
{
    return m_video && m_video.load()->SaveSnapshot(path);
}

bool CAVChannelCapture::IsDenoise()
{
    return m_video && m_video.load()->IsDenoise();
}

void CAVChannelCapture::SetDenoise(bool on)
{
    if (m_video)
        m_video.load()->SetDenoise(on);
}

bool CAVChannelCapture::IsDeinterlace()
{
    return m_video && m_video.load()->IsDeinterlace();
}

void CAVChannelCapture::SetDeinterlace(bool on)
{
    if (m_video)
        m_video.load()->SetDeinterlace(on);
}

void CAVChannelCapture::OnVoiceCaptureData(const char* data, int length)
{
    if (data && length > 0)
        GetAudioChannel().OnAudioChannelData(data, length);
}

void CAVChannelCapture::OnVideoCapData(const std::uint8_t* data, std::uint32_t length)
{
    // The upper bound is the largest int, as the length is cast to int below.
    if (!data || length == 0 || length > 0x7FFFFFFF)
        return;
    m_videoBitrate.OnDeliver(static_cast<int>(length));
    GetVideoChannel().OnVideoChannelData(data, static_cast<int>(length));
    // Checked after the frame is delivered, so a request raised during delivery is passed on at
    // once and not one frame later.
    if (GetVideoChannel().IsRequestKeyFrame())
        RequestKeyFrame();
}

bool CAVChannelCapture::IsVideoCapEnable()
{
    // A single frame still buffered is enough to answer false, which keeps new frames from piling
    // up behind a slow sender.
    return GetVideoChannel().IsVideoSourceEnable() && GetVideoChannel().GetBufferingFrameCount() == 0;
}
