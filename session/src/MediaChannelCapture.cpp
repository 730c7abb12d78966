/*
 * Feeds a media file's encoded sound and picture into the camera pane's channels and applies the
 * control bar's commands to the file. Open must come before OpenFile: it stores the window the
 * file is shown in and registers this object as the camera's key-frame source. From then on the
 * library's callbacks push data to the camera, while key-frame requests travel back through the
 * camera to RequestKeyFrame. Release undoes this in order: source, file, base channel.
 */
#include "MediaChannelCapture.h"

#include <cstdio>

CMediaChannelCapture::CMediaChannelCapture(tagCallPaneContext& context, CAVChannelCapture& camera, int tag)
    : CAVChannel(context.media), m_context(context), m_camera(camera), m_tag(tag)
{
}

CMediaChannelCapture::~CMediaChannelCapture()
{
    CMediaChannelCapture::Release();
}

void CMediaChannelCapture::Release()
{
    m_camera.SetKeyFrameSource(nullptr);
    // The exchange empties the pointer before the file is released, so a second Release, such as
    // the destructor's after an explicit one, does not release the file twice.
    if (IMediaFileCapture* file = m_file.exchange(nullptr))
        file->Release();
    CAVChannel::Release();
}

bool CMediaChannelCapture::Open(wxWindow* window, const std::wstring& path)
{
    if (!window)
        return false;
    m_window = window;
    m_path = path;
    m_camera.SetKeyFrameSource(this);
    return Init();
}

bool CMediaChannelCapture::OpenFile(const std::wstring& path)
{
    bool opened = true;
    // The path alone is not enough: after a failed open m_path already holds the name but m_file
    // is null, so a retry builds the file again.
    if (m_file && path == m_path) {
        m_file.load()->SetCurrentPosition(0);
    } else {
        m_path = path;
        // The old file is let go before the new one is created; in between, the forwarders find
        // null and answer 0 or false.
        if (IMediaFileCapture* old = m_file.exchange(nullptr))
            old->Release();
        m_file = m_factory.CreateMediaFileCapture(path, m_window, *this, AUDIO_CODEC_SPEEX_WB, 5);
        opened = m_file != nullptr;
    }
    // Ends any seek left over from the previous file, or OnPositionTimer would leave the slider
    // still.
    m_seeking = false;
    if (m_view) {
        if (opened)
            m_view->ShowPlaying();
        else
            m_view->ShowStopped();
    }
    return opened;
}

void CMediaChannelCapture::SetVolume(int volume)
{
    // Without a file the value is dropped, not kept for the next one.
    if (m_file)
        m_file.load()->SetVolume(volume);
}

int CMediaChannelCapture::GetVolume()
{
    return m_file ? m_file.load()->GetVolume() : 0;
}

void CMediaChannelCapture::SetMute(bool mute)
{
    if (m_file)
        m_file.load()->SetMute(mute);
}

bool CMediaChannelCapture::IsMute()
{
    return m_file && m_file.load()->IsMute();
}

void CMediaChannelCapture::SetBalance(int balance)
{
    if (m_file)
        m_file.load()->SetBalance(balance);
}

int CMediaChannelCapture::GetBalance()
{
    return m_file ? m_file.load()->GetBalance() : 0;
}

int CMediaChannelCapture::GetDuration()
{
    return m_file ? m_file.load()->GetDuration() : 0;
}

int CMediaChannelCapture::GetCurrentPosition()
{
    return m_file ? m_file.load()->GetCurrentPosition() : 0;
}

void CMediaChannelCapture::SetCurrentPosition(unsigned position)
{
    if (m_file)
        m_file.load()->SetCurrentPosition(position);
}

bool CMediaChannelCapture::Play()
{
    return m_file && m_file.load()->Play();
}

bool CMediaChannelCapture::Pause()
{
    return m_file && m_file.load()->Pause();
}

bool CMediaChannelCapture::Stop()
{
    return m_file && m_file.load()->Stop();
}

bool CMediaChannelCapture::IsStopped()
{
    return m_file && m_file.load()->IsStopped();
}

bool CMediaChannelCapture::IsPaused()
{
    return m_file && m_file.load()->IsPaused();
}

bool CMediaChannelCapture::IsRunning()
{
    return m_file && m_file.load()->IsRunning();
}

void CMediaChannelCapture::RequestKeyFrame()
{
    // One read of the atomic pointer serves both the test and the call, so the two cannot see
    // different values.
    if (IMediaFileCapture* file = m_file)
        file->RequestKeyFrame();
}

void CMediaChannelCapture::SetVideoPosition(int x, int y, int w, int h)
{
    if (m_file)
        m_file.load()->SetVideoPosition(x, y, w, h);
}

void CMediaChannelCapture::ShowVideo(bool show)
{
    if (m_file)
        m_file.load()->ShowVideo(show);
}

bool CMediaChannelCapture::HasAudio()
{
    return m_file && m_file.load()->HasAudio();
}

bool CMediaChannelCapture::HasVideo()
{
    return m_file && m_file.load()->HasVideo();
}

void CMediaChannelCapture::OnStop()
{
    Stop();
    if (m_view)
        m_view->ShowStopped();
}

void CMediaChannelCapture::OnSeek(bool released, int position)
{
    // Stays set while the thumb is held, which keeps OnPositionTimer from pulling the slider away;
    // it is cleared only after the new position has been passed on.
    m_seeking = true;
    if (!released)
        return;
    // The library reads 0 as "no position"; the start is 1.
    SetCurrentPosition(position == 0 ? 1u : static_cast<unsigned>(position));
    m_seeking = false;
}

void CMediaChannelCapture::OnPlayPause(bool)
{
    if (!m_file)
        return;
    // The choice follows the file's own state; the bar's argument is ignored. A stopped file is
    // started just like a paused one.
    if (IsStopped() || IsPaused()) {
        Play();
        if (m_view)
            m_view->SetPlayState(0);
    } else {
        Pause();
        if (m_view)
            m_view->SetPlayState(1);
    }
}

void CMediaChannelCapture::OnPositionTimer()
{
    if (!m_seeking && m_view)
        m_view->SetPos(GetCurrentPosition());
}

std::wstring CMediaChannelCapture::StatusText()
{
    wchar_t text[96];
    // The longest text is 51 characters, with 11 for each signed rate and 10 for each id, so it
    // fits the 96 with its terminator.
    std::swprintf(text, sizeof text / sizeof text[0], L"A:%d(%u) V:%d(%u)", GetAudioBitrate(),
                  m_camera.GetAudioSenderID(), GetVideoBitrate(), m_camera.GetVideoSenderID());
    return text;
}

void CMediaChannelCapture::OnMediaFileAudioData(const char* packet, int length)
{
    if (!packet || length <= 0)
        return;
    // Counted on arrival from the file, before the camera's channel decides what to do with the
    // packet.
    m_audioMeter.OnDeliver(length);
    m_camera.GetAudioChannel().OnAudioChannelData(packet, length);
}

bool CMediaChannelCapture::IsMediaFileAudioEnable()
{
    return m_camera.GetAudioChannel().IsAudioSourceEnable();
}

void CMediaChannelCapture::OnMediaFileVideoData(const char* frame, int length)
{
    if (!frame || length <= 0)
        return;
    m_videoMeter.OnDeliver(length);
    // The camera pane's handling: into its channel, and a key frame (from
    // the file, through the key-frame source) when a receiver asked.
    m_camera.OnVideoCapData(reinterpret_cast<const std::uint8_t*>(frame), static_cast<std::uint32_t>(length));
}

void CMediaChannelCapture::OnMediaFileState(bool built)
{
    m_camera.OnVideoCapState(built);
}

bool CMediaChannelCapture::IsMediaFileVideoEnable()
{
    return m_camera.IsVideoCapEnable();
}

void CMediaChannelCapture::OnVideoSenderRequestKeyFrame()
{
    // The camera pane passes it to its key-frame source: this file.
    m_camera.OnVideoSenderRequestKeyFrame();
}

int CMediaChannelCapture::GetFirstMCU(tagMCU_ITEM& m)
{
    // The relay comes from the call's list of send relays; the returned index is what GetNextMCU
    // continues from.
    return m_context.notify.GetFirstSendMCU(m.ip0, m.ip1, m.ip2, m.port);
}

int CMediaChannelCapture::GetNextMCU(int index, tagMCU_ITEM& m)
{
    return m_context.notify.GetNextSendMCU(index, m.ip0, m.ip1, m.ip2, m.port);
}
