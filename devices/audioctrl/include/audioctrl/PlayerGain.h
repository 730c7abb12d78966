#pragma once
// A player channel whose owner sets the loudness of what it plays (the
// voice engine's speaker slider and mute).
#include "interfaces/AudioCtrl.h"

class KV_INTERFACE IAudioPlayerGain {
public:
    // On the playout thread, for every block: the factor the decoded block
    // is played with (0 silent, 1 as decoded; samples clipped to 16 bits).
    virtual float PlayGain() = 0;

protected:
    ~IAudioPlayerGain() = default;
};

// CreateAudioPlayerChannel with a gain (not owned; it must outlive the
// channel).
KVAUDIOCTRL_API IAudioPlayerChannel* CreateGainedAudioPlayerChannel(IAudioPlayerChannelNotify& notify,
                                                                    IAudioPlayerGain& gain);
