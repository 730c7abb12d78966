#pragma once
// A voice player channel: voice packets, checked and stripped of key and
// trailer, go to an audio player channel of the engine. Any thread.
#include "interfaces/AudioCtrl.h"
#include "interfaces/VoiceEngine.h"

class CVoicePlayerChannel : public IVoicePlayerChannel, private IAudioPlayerChannelNotify {
public:
    static IVoicePlayerChannel* Create();

    void PlayPacket(const char* data, int length) override;
    void Release() override;

private:
    CVoicePlayerChannel() = default;
    virtual ~CVoicePlayerChannel() = default;

    void OnAudioPlayerEvent(int) override {}

    IAudioPlayerChannel* m_player = nullptr;
};
