#pragma once
// A capture channel whose owner also judges each block before it is
// encoded (the voice engine's voice-activity detection).
#include "interfaces/AudioCtrl.h"

class KV_INTERFACE IAudioCaptureGate {
public:
    // On the capture thread, after IsAudioCapEnable and the level, before
    // encoding: false drops the block. pcm is the engine's processed block.
    virtual bool PassAudioBlock(const short* pcm, int bytes) = 0;
    // On the capture thread, for a block that passed: the factor the block
    // is encoded with (1 as captured; samples are clipped to 16 bits).
    virtual float CaptureGain() { return 1.0f; }

protected:
    ~IAudioCaptureGate() = default;
};

// CreateAudioCaptureChannel with a gate (not owned; it must outlive the
// channel).
KVAUDIOCTRL_API IAudioCaptureChannel* CreateGatedAudioCaptureChannel(IAudioCaptureChannelNotify& notify,
                                                                     IAudioCaptureGate& gate, int device,
                                                                     AUDIO_CODEC_TYPE codec);
