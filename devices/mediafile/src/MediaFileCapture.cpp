/*
 * Joins the player, the audio encoder path, the video path and an optional window into one capture
 * object for the owner. CreateCapture builds it; Build opens the file, attaches the usable
 * branches and starts the player, whose threads then feed m_audio and m_video, and these call the
 * owner. The end of the file is posted to a thread loop instead of being reported from a player
 * thread. The owner finishes with Release, which stops the threads and deletes the object.
 */
#include "mediafile/MediaFileCapture.h"

#include <algorithm>

#include "mediafile/MediaVolume.h"
#include "mediafile/PlaySize.h"

namespace mediafile {

namespace {

constexpr std::int64_t kMicroseconds = 1000000;
// The owner's position slider has this many steps at most.
constexpr std::int64_t kMaxPositionSteps = 30000;
constexpr int kBalanceHundredthsDb = 10000;

}  // namespace

CMediaFileCapture::CMediaFileCapture(IMediaFileCaptureNotify& notify, AUDIO_CODEC_TYPE codec, int framesPerSecond,
                                     IThreadLoop& loop, MediaFileEnvironment env)
    : m_notify(notify), m_codec(codec), m_framesPerSecond(framesPerSecond), m_env(std::move(env)), m_token(loop)
{
}

bool CMediaFileCapture::Build(const std::wstring& path)
{
    // The encoder first: a codec that cannot be encoded fails the file
    // before anything of it is opened.
    IAudioEncoderMgr* encoder = CreateAudioEncoderMgr(m_codec, true);
    if (!encoder)
        return false;
    // The encoder is m_audio's from this call on, even when it fails.
    if (!m_audio.Open(encoder, m_codec))
        return false;
    if (!m_player.Open(path, m_env.videoThreads))
        return false;
    // One branch may fail without failing the file; Start then drops the branch that was not
    // attached.
    m_hasAudio = BuildAudio();
    m_hasVideo = BuildVideo();
    if (!m_hasAudio && !m_hasVideo)
        return false;
    // The sinks capture this and run on the player's threads, which is why Release closes the
    // player before it takes down what they use.
    PlayerSinks sinks;
    if (m_hasAudio)
        sinks.audioBlock = [this](const std::int16_t* pcm, int samples) {
            m_audio.OnBlock(m_notify, reinterpret_cast<const std::uint8_t*>(pcm), samples * 2);
        };
    if (m_hasVideo)
        sinks.picture = [this](const std::uint8_t* rgb32, std::uint32_t length, std::int64_t ptsUs) {
            m_video.OnPicture(m_notify, rgb32, length, ptsUs, m_window.get());
        };
    sinks.restart = [this] { m_video.Restart(); };
    // The player calls this with its lock held. Posting lets the owner's handler call back into
    // the player without meeting that lock.
    sinks.end = [this] { m_token.Post([this] { m_notify.OnMediaFileEnd(); }); };
    m_player.Start(std::move(sinks));
    return true;
}

bool CMediaFileCapture::BuildAudio()
{
    if (!m_player.HasAudioStream())
        return false;
    return m_player.AttachAudio(m_env.audioOutput);
}

bool CMediaFileCapture::BuildVideo()
{
    if (!m_player.HasVideoStream())
        return false;
    const PlaySize size = FitPlaySize(m_player.SourceWidth(), m_player.SourceHeight());
    if (size.width == 0 || !m_video.Open(size.width, size.height, m_framesPerSecond))
        return false;
    // The window is optional: without it the calls for position and visibility do nothing, and
    // OnPicture gets a null pointer.
    if (m_env.videoOutput)
        m_window = m_env.videoOutput(size.width, size.height);
    m_player.AttachVideo(size.width, size.height);
    m_notify.OnMediaFileState(true);
    return true;
}

// The object must come from new and must not be touched after this call.
void CMediaFileCapture::Release()
{
    m_notify.OnMediaFileState(false);
    // Every thread stops before anything it uses goes.
    m_player.Close();
    // By now no thread is left to post another end of file.
    m_token.Cancel();
    m_window.reset();
    m_video.Close();
    m_audio.Close();
    delete this;
}

// While muted, the new volume is only remembered; SetMute(false) applies it.
void CMediaFileCapture::SetVolume(int volume)
{
    if (!m_hasAudio)
        return;
    m_volume = std::clamp(volume, 1, 100);
    if (!m_mute)
        ApplyVolume(VolumeToHundredthsDb(m_volume));
}

void CMediaFileCapture::SetMute(bool mute)
{
    if (!m_hasAudio)
        return;
    m_mute = mute;
    // Muting uses the level of volume 1, the lowest one SetVolume allows, and leaves m_volume
    // alone.
    ApplyVolume(VolumeToHundredthsDb(mute ? 1 : m_volume));
}

void CMediaFileCapture::SetBalance(int balance)
{
    if (!m_hasAudio)
        return;
    // Leaves -1, 0 or 1, which become -10000, 0 or 10000 hundredths of a decibel.
    m_balance = std::clamp(balance, -1, 1);
    m_outputBalance = m_balance * kBalanceHundredthsDb;
    ApplyGains();
}

void CMediaFileCapture::ApplyVolume(int hundredthsDb)
{
    m_outputVolume = hundredthsDb;
    ApplyGains();
}

void CMediaFileCapture::ApplyGains()
{
    m_player.SetGains(OutputGains(m_outputVolume, m_outputBalance));
}

void CMediaFileCapture::SetVideoPosition(int x, int y, int width, int height)
{
    if (m_window)
        m_window->SetPosition(x, y, width, height);
}

void CMediaFileCapture::ShowVideo(bool show)
{
    if (m_window)
        m_window->Show(show);
}

// Also chooses the unit that GetCurrentPosition and SetCurrentPosition count in, so the owner
// should ask for the duration before using positions. For 45000 seconds the unit grows to 10 and
// the result is 4500 steps; up to 30000 seconds a step is one second.
int CMediaFileCapture::GetDuration()
{
    const std::int64_t seconds = m_player.DurationUs() / kMicroseconds;
    m_unit = 1;
    while (seconds / m_unit > kMaxPositionSteps)
        m_unit *= 10;
    return static_cast<int>(seconds / m_unit);
}

int CMediaFileCapture::GetCurrentPosition()
{
    return static_cast<int>(m_player.PositionUs() / kMicroseconds / m_unit);
}

void CMediaFileCapture::SetCurrentPosition(unsigned position)
{
    // Clamped in seconds first, so that a large position times a large unit
    // stays in range.
    const std::int64_t longest = m_player.DurationUs() / kMicroseconds + 1;
    const std::int64_t seconds = std::min(static_cast<std::int64_t>(position) * m_unit, longest);
    // Pausing first waits for blocks and pictures on their way to the owner. Playing resumes
    // afterwards whatever the state was before.
    m_player.Pause();
    m_player.Seek(seconds * kMicroseconds, true);
    m_player.Run();
}

bool CMediaFileCapture::Play()
{
    // With less than a second left, playing starts over from the beginning. An unknown duration is
    // 0, and then AtEnd alone decides.
    const std::int64_t duration = m_player.DurationUs();
    if (m_player.AtEnd() || (duration > 0 && duration - m_player.PositionUs() < kMicroseconds))
        m_player.Seek(0, false);
    m_player.Run();
    return true;
}

bool CMediaFileCapture::Pause()
{
    m_player.Pause();
    return true;
}

bool CMediaFileCapture::Stop()
{
    m_player.Stop();
    return true;
}

bool CMediaFileCapture::IsStopped()
{
    return m_player.State() == PlayState::Stopped;
}

bool CMediaFileCapture::IsPaused()
{
    return m_player.State() == PlayState::Paused;
}

bool CMediaFileCapture::IsRunning()
{
    return m_player.State() == PlayState::Running;
}

IMediaFileCapture* CreateCapture(const std::wstring& path, IMediaFileCaptureNotify& notify, AUDIO_CODEC_TYPE codec,
                                 int framesPerSecond, MediaFileEnvironment env)
{
    // The end of the file is posted to this loop: the calling thread's own, or the main one where
    // it has none.
    IThreadLoop* loop = GetCurrentThreadLoop();
    if (!loop)
        loop = GetMainThreadLoop();
    if (!loop) {
        notify.OnMediaFileState(false);
        return nullptr;
    }
    auto* capture = new CMediaFileCapture(notify, codec, framesPerSecond, *loop, std::move(env));
    if (!capture->Build(path)) {
        // Release also tells the owner that there is no video, as the path without a loop does by
        // itself.
        capture->Release();
        return nullptr;
    }
    return capture;
}

}  // namespace mediafile
