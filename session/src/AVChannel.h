#pragma once
// CAVChannel: the sending half of a call. It owns the two fan-out channels
// of the call's local audio and video sources (each id a fresh SSRC, the id
// the peer asks the relays for) and one relay sender per medium, and walks
// the host's sending ring when a sender breaks. CAVChannelCapture adds the
// microphone (voice engine) and the camera.
//
// Transport of a sender: a proxy forces TCP through it; otherwise mode 0
// UDP, 1 TCP, 2 automatic. On a broken sender (or one whose factory gave
// nothing) automatic mode and the proxy try TCP on the same relay after UDP
// and move on after every second failure; forced UDP and forced TCP move on
// after every failure, so a dead relay is never retried for ever.
//
// Threads: Start*, Stop*, CheckReconnect and Release on the window thread.
// The connected and key-frame callbacks come on the media transport's
// threads, the capture callbacks on the devices' threads; they touch only
// atomics, the fan-out channels (locked inside) and the capture object.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "AVMediaFactory.h"
#include "base/AVBitrate.h"
#include "media/AudioChannel.h"
#include "media/VideoChannel.h"

class CAVChannel : public IAudioSenderNotify, public IVideoSenderNotify {
public:
    explicit CAVChannel(IAVMediaFactory& factory);
    virtual ~CAVChannel();
    CAVChannel(const CAVChannel&) = delete;
    CAVChannel& operator=(const CAVChannel&) = delete;

    void OnAudioSenderConnected(std::uint32_t ip) override { m_audioConnected = ip; }
    void OnVideoSenderConnected(std::uint32_t ip) override { m_videoConnected = ip; }

    virtual bool Init() { return true; }
    virtual void Release();

    bool StartAudioSender();
    void StopAudioSender();
    bool HasAudioSender() const { return m_audio.sender != nullptr; }
    std::uint32_t GetAudioSenderID();
    std::uint32_t GetAudioSenderRatio();
    std::uint32_t GetAudioBufferingFrameCount();
    bool StartVideoSender();
    void StopVideoSender();
    bool HasVideoSender() const { return m_video.sender != nullptr; }
    std::uint32_t GetVideoSenderID();
    // Once a second while the call runs: video first, then audio.
    void CheckReconnect();

    std::uint32_t GetAudioChannelID() { return m_audioChannel.GetAudioChannelID(); }
    std::uint32_t GetVideoChannelID() { return m_videoChannel.GetVideoChannelID(); }
    // The relay a sender runs on, once it has acknowledged; zeros before.
    tagMCU_ITEM GetAudioMCU() const;
    tagMCU_ITEM GetVideoMCU() const;

    CAudioChannel& GetAudioChannel() { return m_audioChannel; }
    CVideoChannel& GetVideoChannel() { return m_videoChannel; }

protected:
    // The host's sending ring: the current entry (-1 when the ring is
    // empty) and the entry after index, wrapping.
    virtual int GetFirstMCU(tagMCU_ITEM& mcu) = 0;
    virtual int GetNextMCU(int index, tagMCU_ITEM& mcu) = 0;
    virtual tagAVProxy GetProxy() = 0;
    virtual int GetAudioTransMode() = 0;
    virtual int GetVideoTransMode() = 0;

    IAVMediaFactory& m_factory;

private:
    template <class Sender>
    struct tagMedium {
        Sender* sender = nullptr;
        bool useTCP = false;
        // A start was asked for and the sender is wanted: a null factory
        // result counts as a failure at the next check.
        bool wanted = false;
        int index = -1;
        tagMCU_ITEM mcu;
    };
    template <class Sender, class Make>
    bool StartSender(tagMedium<Sender>& m, int mode, Make make);
    template <class Sender>
    bool CheckMedium(tagMedium<Sender>& m, int mode, std::atomic<std::uint32_t>& connected);

    tagMedium<IAudioSender> m_audio;
    tagMedium<IVideoSender> m_video;
    std::atomic<std::uint32_t> m_audioConnected{0};
    std::atomic<std::uint32_t> m_videoConnected{0};
    // Last: the channels go first (video, then audio).
    CAudioChannel m_audioChannel;
    CVideoChannel m_videoChannel;
};

// What gives key frames in place of the camera (a media file played to the
// peer).
class IKeyFrameSource {
public:
    virtual void RequestKeyFrame() = 0;

protected:
    ~IKeyFrameSource() = default;
};

// The devices of the own side: the voice engine's capture channel and the
// camera. The preview window is the local pane's.
class CAVChannelCapture : public CAVChannel, public IVoiceCaptureChannelNotify, public IVideoCapNotify {
public:
    explicit CAVChannelCapture(IAVMediaFactory& factory) : CAVChannel(factory) {}

    void Release() override;
    bool IsAudioCapEnable() { return GetAudioChannel().IsAudioSourceEnable(); }
    bool Open(wxWindow* preview);
    bool StartAudioCapture();
    void StopAudioCapture();
    int GetAudioBitrate();
    bool HasAudioCapture() const { return m_voice != nullptr; }
    // The input level on the voice engine's scale (0 .. 9); 0 without
    // capture.
    int GetAudioInputLevel();
    bool StartVideoCapture(KVVIDEO_CODEC_TYPE codec, int device, KVVIDEO_SIZE_TYPE size, FRAME_RATE_TYPE rate,
                           KVVIDEO_QUALITY_TYPE quality, bool deinterlace, bool denoise);
    void StopVideoCapture();
    bool HasVideoCapture() const { return m_video != nullptr; }
    void SetVideoPosition(int x, int y, int w, int h);
    // The camera's next frame is a key frame; without a camera the key-frame
    // source's.
    void RequestKeyFrame();
    void SetKeyFrameSource(IKeyFrameSource* source) { m_keySource = source; }
    void ShowDevicePropertyPage();
    bool SaveSnapshot(const std::wstring& path);
    bool IsDenoise();
    void SetDenoise(bool on);
    bool IsDeinterlace();
    void SetDeinterlace(bool on);
    int GetVideoBitrate() { return static_cast<int>(m_videoBitrate.GetBitrate()); }

    // --- the devices' callbacks ---
    void OnVoiceCaptureData(const char* data, int length) override;
    void OnVideoCapData(const std::uint8_t* data, std::uint32_t length) override;
    bool IsVideoCapEnable() override;
    void OnVideoSenderRequestKeyFrame() override { RequestKeyFrame(); }

protected:
    std::atomic<IVoiceCaptureChannel*> m_voice{nullptr};
    std::atomic<IVideoCap*> m_video{nullptr};
    std::atomic<IKeyFrameSource*> m_keySource{nullptr};
    AVBitrate m_videoBitrate;
    wxWindow* m_preview = nullptr;
};
