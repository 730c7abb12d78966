#include "VoiceMailRecorder.h"

#include <filesystem>
#include <system_error>

#include "SessionFiles.h"
#include "base/TextConv.h"

CVoiceMailRecorder::CVoiceMailRecorder(IAVMediaFactory& media, IThreadLoop& loop, std::function<void()> fileFull)
    : CRemoteRecord(media), m_media(media), m_fileFull(std::move(fileFull)), m_posts(loop)
{
}

CVoiceMailRecorder::~CVoiceMailRecorder()
{
    m_posts.Cancel();
    Stop();
}

bool CVoiceMailRecorder::Start(const std::wstring& path)
{
    if (m_capture)
        return false;
    // The file opens before the microphone: the engine hands over its first
    // blocks on its own thread as soon as the channel exists (on a loaded
    // machine, before the file would be open), and the mail keeps every one.
    std::error_code ec;
    const std::filesystem::path file(WCS2FSPath(path));
    if (!file.parent_path().empty())
        std::filesystem::create_directories(file.parent_path(), ec);
    if (!StartRecord(path)) {
        m_path.clear();
        return false;
    }
    m_capture = m_media.CreateAudioCaptureChannel(*this, 0, AUDIO_CODEC_SPEEX_WB);
    if (!m_capture) {
        // Nothing was recorded: the empty file goes again, and an earlier
        // recording stays the one to send.
        StopRecord();
        std::filesystem::remove(file, ec);
        return false;
    }
    m_player = m_media.CreateAudioPlayerChannel(*this);
    m_path = path;
    return true;
}

void CVoiceMailRecorder::Stop()
{
    if (IAudioCaptureChannel* capture = m_capture.exchange(nullptr))
        capture->Release();
    if (IAudioPlayerChannel* player = m_player.exchange(nullptr))
        player->Release();
    StopRecord();
    m_monitoring = false;
}

bool CVoiceMailRecorder::HasRecording() const
{
    return !m_path.empty() && FileExists(m_path);
}

int CVoiceMailRecorder::ReadMeter()
{
    IAudioCaptureChannel* capture = m_capture;
    if (!capture)
        return 0;
    const int peak = capture->GetAudioLevel();
    return peak <= 0 ? 0 : std::min(100, peak * 100 / 32767);
}

tagVoiceMailButtons CVoiceMailRecorder::Buttons(bool playerPresent) const
{
    tagVoiceMailButtons b;
    if (m_capture) {
        b.stop = b.monitor = b.meter = true;
        return b;
    }
    b.start = true;
    const bool has = HasRecording();
    b.preview = has && playerPresent;
    b.send = has;
    return b;
}

void CVoiceMailRecorder::OnAudioCapData(const char* packet, int length)
{
    WriteAudio(packet, length);
    if (m_monitoring)
        if (IAudioPlayerChannel* player = m_player)
            player->PlayAudioPacket(packet, length);
}

void CVoiceMailRecorder::OnRecordFileFull()
{
    // The writer's thread, inside the recorder's lock: the stop runs on the
    // loop.
    m_posts.Post([this] {
        Stop();
        if (m_fileFull)
            m_fileFull();
    });
}
