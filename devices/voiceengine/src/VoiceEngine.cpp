// The voice engine's exports: start and stop (which own nothing: the audio
// engine is KVAudioCtrl's), the four switches and the channel factories.
#include "interfaces/VoiceEngine.h"

#include "VoiceCaptureChannel.h"
#include "VoicePlayerChannel.h"
#include "VoiceSwitches.h"
#include "interfaces/AudioCtrl.h"

#include <atomic>

namespace {

std::atomic<bool> g_vad{false};

}  // namespace

bool VoiceActivityDetection()
{
    return g_vad;
}

bool InitVoiceEngine()
{
    return true;
}

void UnInitVoiceEngine() {}

bool IsEnableAudioNS()
{
    return IsEnableAns();
}

void EnableAudioNS(bool enable)
{
    EnableAns(enable);
}

bool IsEnableAudioAGC()
{
    return IsEnableAGC();
}

void EnableAudioAGC(bool enable)
{
    EnableAGC(enable);
}

bool IsEnableAudioAEC()
{
    return IsEnableAec();
}

void EnableAudioAEC(bool enable)
{
    EnableAec(enable);
}

bool IsEnableAudioVAD()
{
    return g_vad;
}

void EnableAudioVAD(bool enable)
{
    g_vad = enable;
}

IVoiceCaptureChannel* CreateVoiceCaptureChannel(IVoiceCaptureChannelNotify& notify)
{
    return CVoiceCaptureChannel::Create(notify);
}

IVoicePlayerChannel* CreateVoicePlayerChannel()
{
    return CVoicePlayerChannel::Create();
}
