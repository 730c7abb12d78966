#pragma once
// A voice player channel: voice packets, checked and stripped of key and
// trailer, go to an audio player channel of the engine. Any thread.
#include "audioctrl/PlayerGain.h"
#include "interfaces/AudioCtrl.h"

#include <algorithm>
#include <atomic>
#include "interfaces/VoiceEngine.h"

class CVoicePlayerChannel : public IVoicePlayerChannel, private IAudioPlayerChannelNotify, private IAudioPlayerGain {
public:
    static IVoicePlayerChannel* Create();

    void PlayPacket(const char* data, int length) override;
    void Release() override;
    void SetGain(float gain) override { m_gain = std::clamp(gain, 0.0f, 1.0f); }
    float GetGain() override { return m_gain; }
    void SetMute(bool mute) override { m_mute = mute; }
    bool IsMute() override { return m_mute; }

private:
    CVoicePlayerChannel() = default;
    virtual ~CVoicePlayerChannel() = default;

    void OnAudioPlayerEvent(int) override {}
    float PlayGain() override { return m_mute ? 0.0f : m_gain.load(); }

    IAudioPlayerChannel* m_player = nullptr;
    std::atomic<float> m_gain{1.0f};
    std::atomic<bool> m_mute{false};
};
