#pragma once
// A voice capture channel: an audio capture channel on the default
// microphone with Speex wide band, always enabled, whose packets leave as
// voice packets (the audio packet with the source key and 0xF1 in place of
// its trailer). While voice-activity detection is on, blocks that the
// channel's own SpeexDSP preprocessor (detection only) judges silent are
// not encoded.
//
// Threads: the notifications and the gate run on the capture thread; the
// rest on the owner's.
#include "audioctrl/CaptureGate.h"
#include "base/AVBitrate.h"
#include "interfaces/VoiceEngine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <speex/speex_preprocess.h>

class CVoiceCaptureChannel : public IVoiceCaptureChannel,
                             private IAudioCaptureChannelNotify,
                             private IAudioCaptureGate {
public:
    static IVoiceCaptureChannel* Create(IVoiceCaptureChannelNotify& notify);

    void Release() override;
    double GetBitrate() override { return m_bitrate.GetBitrate(); }
    int GetInputLevel() override;
    void SetSourceKey(std::uint32_t key) override { m_key = key; }
    void SetInputGain(float gain) override { m_gain = std::clamp(gain, 0.0f, 1.0f); }
    float GetInputGain() override { return m_gain; }

    // The level meter's step for a peak sample (0 .. 32767): 9 within 5 dB
    // of full scale, one less per further 5 dB, 0 at -45 dBFS and below.
    static int LevelOfPeak(int peak)
    {
        if (peak <= 0)
            return 0;
        const double db = 20.0 * std::log10(static_cast<double>(peak) / 32767.0);
        return std::clamp(static_cast<int>(std::ceil((db + 45.0) / 5.0)), 0, 9);
    }

private:
    explicit CVoiceCaptureChannel(IVoiceCaptureChannelNotify& notify);
    virtual ~CVoiceCaptureChannel();

    void OnAudioCapEvent(int) override {}
    bool IsAudioCapEnable() override { return true; }
    void OnAudioCapData(const char* packet, int length) override;
    bool PassAudioBlock(const short* pcm, int bytes) override;
    float CaptureGain() override { return m_gain; }

    IVoiceCaptureChannelNotify& m_notify;
    IAudioCaptureChannel* m_channel = nullptr;
    SpeexPreprocessState* m_detector = nullptr;
    std::atomic<std::uint32_t> m_key{0};
    std::atomic<float> m_gain{1.0f};
    AVBitrate m_bitrate;
    short m_frame[kAudioFrameSamples];
    char m_packet[1074 + kVoicePacketKeySize];
};
