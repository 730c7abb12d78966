// The library's exported functions: the engine's life, the device list, the
// channel factories and the switches.
#include "AudioCaptureChannel.h"
#include "AudioDevices.h"
#include "AudioEncoderMgr.h"
#include "AudioIOEngine.h"
#include "AudioPlayerChannel.h"
#include "AudioTrace.h"
#include "audioctrl/CaptureGate.h"
#include "base/TextConv.h"
#include "interfaces/AudioCtrl.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <string>

namespace {

// Null until InitAudioIO and again after UnInitAudioIO. Loading the pointer does not keep the
// engine alive, so calls must not overlap UnInitAudioIO.
std::atomic<CAudioIOEngine*> g_engine{nullptr};

IAudioCaptureChannel* CreateCaptureChannel(IAudioCaptureChannelNotify& notify, IAudioCaptureGate* gate, int device,
                                           AUDIO_CODEC_TYPE codec)
{
    CAudioIOEngine* engine = g_engine.load();
    if (!engine)
        return nullptr;
    // A null gate means an ungated channel.
    auto* channel = new CAudioCaptureChannel(engine->Capture(), notify, gate);
    if (!channel->Open(device, codec)) {
        channel->Release();
        return nullptr;
    }
    return channel;
}

}  // namespace

// The library keeps ownership; the pointer is good only until UnInitAudioIO.
CAudioIOEngine* CurrentAudioEngine()
{
    return g_engine.load();
}

void InitAudioIO(bool systemEchoCanceller)
{
    // A repeated call keeps the running engine, and its argument has no effect.
    if (g_engine.load())
        return;
    // Started ahead of the engine so that the trace line below can already be written.
    AudioTraceStart();
    auto* engine = new CAudioIOEngine;
    if (systemEchoCanceller) {
        // The system's full-duplex echo canceller does not exist here: its
        // open fails, and capture runs through the engine's own stream and
        // processing.
        AUDIO_TRACE(1, "RORIZ error\n");
    }
    g_engine = engine;
}

// The pointer is cleared before the engine is destroyed, so later calls find null; a second call
// deletes null, which does nothing. Player channels refer to the engine's playout manager and use
// it in Release, so they must be released before this.
void UnInitAudioIO()
{
    delete g_engine.exchange(nullptr);
}

int GetAudioCaptureDeviceCount()
{
    return static_cast<int>(CaptureDeviceList().size());
}

// n is a row of the list, while device receives the backend's own number for that row, and the two
// can differ. On false neither output is touched.
bool GetAudioCaptureDeviceName(int n, std::string& name, int& device)
{
    const std::vector<AudioCaptureDevice> devices = CaptureDeviceList();
    if (n < 0 || n >= static_cast<int>(devices.size()))
        return false;
    name = CaptureDeviceName(devices[static_cast<std::size_t>(n)]);
    device = devices[static_cast<std::size_t>(n)].device;
    return true;
}

void EnumAudioCaptureDevices(wchar_t names[][kAudioDeviceNameChars], long& count)
{
    count = 0;
    const std::vector<AudioCaptureDevice> devices = CaptureDeviceList();
    // Rows beyond kAudioDeviceRows are dropped. The caller's array must have room for that many,
    // as its length is not passed.
    const std::size_t rows = std::min<std::size_t>(devices.size(), kAudioDeviceRows);
    for (std::size_t i = 0; i < rows; ++i) {
        // Cut to one character less than the row, so that the terminator copied with size() + 1
        // still fits.
        const std::wstring name = UTF82WCS(CaptureDeviceName(devices[i])).substr(0, kAudioDeviceNameChars - 1);
        std::wmemcpy(names[i], name.c_str(), name.size() + 1);
    }
    count = static_cast<long>(rows);
}

IAudioCaptureChannel* CreateAudioCaptureChannel(IAudioCaptureChannelNotify& notify, int device, AUDIO_CODEC_TYPE codec)
{
    return CreateCaptureChannel(notify, nullptr, device, codec);
}

IAudioCaptureChannel* CreateGatedAudioCaptureChannel(IAudioCaptureChannelNotify& notify, IAudioCaptureGate& gate,
                                                     int device, AUDIO_CODEC_TYPE codec)
{
    return CreateCaptureChannel(notify, &gate, device, codec);
}

namespace {

IAudioPlayerChannel* CreatePlayerChannel(IAudioPlayerChannelNotify& notify, IAudioPlayerGain* gain)
{
    CAudioIOEngine* engine = g_engine.load();
    if (!engine)
        return nullptr;
    auto* channel = new CAudioPlayerChannel(engine->Playout(), notify, gain);
    // From here on the playout thread may pull from the channel, even before the caller has the
    // pointer. The channel is returned also when no stream could be opened.
    engine->Playout().AddPlayer(channel);
    return channel;
}

}  // namespace

IAudioPlayerChannel* CreateAudioPlayerChannel(IAudioPlayerChannelNotify& notify)
{
    return CreatePlayerChannel(notify, nullptr);
}

IAudioPlayerChannel* CreateGainedAudioPlayerChannel(IAudioPlayerChannelNotify& notify, IAudioPlayerGain& gain)
{
    return CreatePlayerChannel(notify, &gain);
}

// Needs no engine, so encoders can be made without InitAudioIO. The caller ends the object with
// Release.
IAudioEncoderMgr* CreateAudioEncoderMgr(AUDIO_CODEC_TYPE codec, bool constantQuality)
{
    auto* encoder = new CAudioEncoderMgr;
    if (!encoder->Open(codec, constantQuality)) {
        encoder->Release();
        return nullptr;
    }
    return encoder;
}

// Without an engine this answers false, the same as switched off.
bool IsEnableAec()
{
    CAudioIOEngine* engine = g_engine.load();
    return engine && engine->IsEchoCancel();
}

// Without an engine the request is dropped, not remembered: a new engine starts with echo
// cancelling on.
void EnableAec(bool enable)
{
    if (CAudioIOEngine* engine = g_engine.load())
        engine->SetEchoCancel(enable);
}

bool IsEnableAns()
{
    CAudioIOEngine* engine = g_engine.load();
    return engine && engine->IsDenoise();
}

// A new engine starts with this on. A change reaches the preprocessor with the next captured
// block.
void EnableAns(bool enable)
{
    if (CAudioIOEngine* engine = g_engine.load())
        engine->SetDenoise(enable);
}

bool IsEnableAGC()
{
    CAudioIOEngine* engine = g_engine.load();
    return engine && engine->IsGainControl();
}

// A new engine starts with this off.
void EnableAGC(bool enable)
{
    if (CAudioIOEngine* engine = g_engine.load())
        engine->SetGainControl(enable);
}
