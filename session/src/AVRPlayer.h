#pragma once
// The receiving half of a call, in three layers:
// - CAVRPeer receives the peer's two streams over the direct link;
// - CAVRPlayer adds the relays: the relay the peer's sender runs on (learnt
//   from the peer) joined through an entry of the host's receiving ring,
//   over UDP, TCP or TCP through the proxy, walking the ring as receivers
//   break: direct, relay UDP, relay TCP (automatic mode and proxy), next
//   entry; a forced transport moves on at every failure;
// - CAVRWnd plays: video through a play manager in the remote pane, audio
//   through the player the packet's last byte names (0xF0 the audio
//   engine's, 0xF1 the voice engine's), with bit rates and lost counts.
//
// Threads: Open, the MCU setters, CheckReconnect and Close on the window
// thread; the receivers' callbacks on the media transport's threads, where
// the players are made and fed. Close releases the receivers before the
// players, so no callback feeds an object that has gone.
#include <atomic>
#include <cstdint>
#include <string>

#include "AVMediaFactory.h"
#include "base/AVBitrate.h"

class CAVRPeer : public IAudioReceiverNotify, public IVideoReceiverNotify {
public:
    explicit CAVRPeer(IAVMediaFactory& factory) : m_factory(factory) {}
    virtual ~CAVRPeer() = default;
    CAVRPeer(const CAVRPeer&) = delete;
    CAVRPeer& operator=(const CAVRPeer&) = delete;

    void OnAudioReceiverConnected(std::uint32_t ip) override { m_audioConnected = ip; }
    void OnVideoReceiverConnected(std::uint32_t ip) override { m_videoConnected = ip; }

    bool Open(std::uint32_t audioId, std::uint32_t videoId, std::uint32_t peerUid);
    virtual void Close();
    virtual bool StartAudio();
    virtual void StopAudio();
    virtual bool StartVideo();
    virtual void StopVideo();
    void CheckReconnect();
    virtual void RestartAudio() = 0;
    virtual void RestartVideo() = 0;
    void SetRecvVideo(bool on);
    bool GetRecvVideo() const { return m_recvVideo; }
    void SetRecvAudio(bool on);
    bool GetRecvAudio() const { return m_recvAudio; }
    std::uint32_t GetAudioChannelID() const { return m_audioId; }
    std::uint32_t GetVideoChannelID() const { return m_videoId; }
    std::uint32_t GetAudioConnected() const { return m_audioConnected; }
    std::uint32_t GetVideoConnected() const { return m_videoConnected; }
    bool HasAudioReceiver() const { return m_audio != nullptr; }
    bool HasVideoReceiver() const { return m_video != nullptr; }

protected:
    bool StartDirectAudio();
    bool StartDirectVideo();

    IAVMediaFactory& m_factory;
    IAudioReceiver* m_audio = nullptr;
    std::atomic<IVideoReceiver*> m_video{nullptr};
    std::uint32_t m_audioId = 0;
    std::uint32_t m_videoId = 0;
    std::uint32_t m_peerUid = 0;
    std::atomic<std::uint32_t> m_audioConnected{0};
    std::atomic<std::uint32_t> m_videoConnected{0};
    bool m_recvAudio = true;
    bool m_recvVideo = true;
    // A start made a factory call that gave nothing: the next check counts
    // it as a broken receiver.
    bool m_audioWanted = false;
    bool m_videoWanted = false;
};

class CAVRPlayer : public CAVRPeer {
public:
    using CAVRPeer::CAVRPeer;

    bool Open(std::uint32_t audioId, std::uint32_t videoId, std::uint32_t peerUid, std::uint32_t localUid);
    bool StartAudio() override;
    void StopAudio() override;
    bool StartVideo() override;
    void StopVideo() override;
    void RestartAudio() override;
    void RestartVideo() override;
    // The relay the peer's sender runs on; the channel index is not used.
    void SetAudioMCU(std::uint32_t channelIndex, const tagMCU_ITEM& mcu);
    void SetVideoMCU(std::uint32_t channelIndex, const tagMCU_ITEM& mcu);
    bool IsAudioDirect() const { return m_audioPath.direct; }
    bool IsVideoDirect() const { return m_videoPath.direct; }
    // The transport of the relay receiver (a proxy always carries TCP).
    bool IsAudioTCP() { return m_audioPath.useTCP || GetProxy().type != 0; }
    bool IsVideoTCP() { return m_videoPath.useTCP || GetProxy().type != 0; }

protected:
    // The host's receiving ring, as CAVChannel's sending ring.
    virtual int GetFirstMCU(tagMCU_ITEM& mcu) = 0;
    virtual int GetNextMCU(int index, tagMCU_ITEM& mcu) = 0;
    virtual tagAVProxy GetProxy() = 0;
    virtual int GetAudioTransMode() = 0;
    virtual int GetVideoTransMode() = 0;

private:
    struct tagPath {
        bool direct = true;
        tagMCU_ITEM sender;
        bool useTCP = false;
        int ringIndex = -1;
        tagMCU_ITEM ring;
    };
    // Chooses UDP or TCP (and the proxy) for a relay receiver of the path.
    bool UseTCP(tagPath& path, int mode, tagAVProxy& proxy);
    void Fallback(tagPath& path, int mode);

    tagPath m_audioPath;
    tagPath m_videoPath;
    std::uint32_t m_localUid = 0;
};

class CAVRWnd : public CAVRPlayer, public IAudioPlayerChannelNotify, public IVideoPlayMgrNotify {
public:
    CAVRWnd(IAVMediaFactory& factory, int tag) : CAVRPlayer(factory), m_tag(tag) {}

    void OnAudioReceiverData(char* data, int len) override;
    void OnVideoReceiverData(char* data, int len) override;
    void OnAudioPlayerEvent(int) override {}

    // The play manager draws into videoWnd; false without one.
    bool Open(wxWindow* videoWnd, std::uint32_t audioId, std::uint32_t videoId, std::uint32_t peerUid,
              std::uint32_t localUid);
    void Close() override;
    void RestartAudio() override;
    void RestartVideo() override;
    int GetAudioBitrate() { return static_cast<int>(m_audioBitrate.GetBitrate()); }
    std::uint32_t GetAudioLostCount() const { return m_audioLost; }
    int GetVideoBitrate() { return static_cast<int>(m_videoBitrate.GetBitrate()); }
    std::uint32_t GetVideoLostCount() const { return m_videoLost; }
    // Frames handed to the play manager.
    std::uint32_t GetVideoFrameCount() const { return m_videoFrames; }
    void SetVideoPosition(int x, int y, int w, int h);
    bool SaveSnapshot(const std::wstring& path);
    void SetOSDText(wxWindow* window, const std::wstring& text);
    void ClearOSDText();
    void RequestKeyFrame();
    int GetTag() const { return m_tag; }
    // The speaker's gain and mute for the voice engine's player: kept
    // here, since the player comes with the first voice packet.
    void SetPlayGain(float gain);
    float GetPlayGain() const { return m_playGain; }
    void SetPlayMute(bool mute);
    bool IsPlayMute() const { return m_playMute; }
    IVoicePlayerChannel* GetVoicePlayer() const { return m_voicePlayer; }

    // Lost packets between two 16-bit sequences: none before the first and
    // none when the sequence goes back (a wrap or a restart).
    static std::uint32_t Lost(std::uint16_t last, std::uint16_t next);

private:
    void ClearCounts();

    std::atomic<IVideoPlayMgr*> m_playMgr{nullptr};
    std::atomic<IVoicePlayerChannel*> m_voicePlayer{nullptr};
    std::atomic<IAudioPlayerChannel*> m_audioPlayer{nullptr};
    std::atomic<std::uint16_t> m_audioLastSeq{0};
    std::atomic<std::uint32_t> m_audioLost{0};
    AVBitrate m_audioBitrate;
    AVBitrate m_videoBitrate;
    std::atomic<std::uint16_t> m_videoLastSeq{0};
    std::atomic<std::uint32_t> m_videoLost{0};
    std::atomic<std::uint32_t> m_videoFrames{0};
    std::atomic<float> m_playGain{1.0f};
    std::atomic<bool> m_playMute{false};
    const int m_tag;
};
