#pragma once
// RyVoiceEngine: voice capture and player channels over the audio engine of
// KVAudioCtrl, and the four voice-processing switches.
//
// A voice packet is an audio packet (AudioTypes.h) whose trailer 0xF0 gives
// way to the stream's source key and 0xF1:
//   0      7  AUDIO_PACKET_HEAD (sequence, codec, timestamp; big-endian)
//   7      n  one Speex wide-band frame
//   7 + n  4  source key, u32 little-endian (the sender's user id)
//   11 + n 1  0xF1
// Receivers pick the player by the last byte (0xF0 audio engine, 0xF1 voice
// engine) and a voice player by the key.
//
// Threads: factories, Release, the switches, gains, mute and the getters
// from any thread; IVoiceCaptureChannelNotify on the engine's capture thread.
#include <cstddef>
#include <cstdint>

#define RYVOICEENGINE_API __attribute__((visibility("default")))
#define RYVOICEENGINE_INTERFACE __attribute__((visibility("default")))

constexpr std::uint8_t kVoicePacketTrailer = 0xF1;
constexpr std::size_t kVoicePacketKeySize = 4;
// Head, key and trailer: a voice packet is payload + 12 bytes.
constexpr std::size_t kVoicePacketOverhead = 12;

class RYVOICEENGINE_INTERFACE IVoiceCaptureChannelNotify {
public:
    // One voice packet.
    virtual void OnVoiceCaptureData(const char* data, int length) = 0;

protected:
    ~IVoiceCaptureChannelNotify() = default;
};

class RYVOICEENGINE_INTERFACE IVoiceCaptureChannel {
public:
    virtual void Release() = 0;
    // Kilobits per second of voice packets since the previous call.
    virtual double GetBitrate() = 0;
    // The input level since the previous call on the level meter's scale:
    // 9 for a peak within 5 dB of full scale, one step less per further
    // 5 dB, 0 at -45 dBFS and below.
    virtual int GetInputLevel() = 0;
    // The key the packets carry (the own user id); 0 until set.
    virtual void SetSourceKey(std::uint32_t key) = 0;
    // The factor the microphone is sent with, 0 (silent) to 1 (as
    // captured, the start value); outside values are clamped.
    virtual void SetInputGain(float gain) = 0;
    virtual float GetInputGain() = 0;

protected:
    ~IVoiceCaptureChannel() = default;
};

class RYVOICEENGINE_INTERFACE IVoicePlayerChannel {
public:
    // One voice packet; anything else (last byte not 0xF1, under 12 bytes)
    // is ignored.
    virtual void PlayPacket(const char* data, int length) = 0;
    virtual void Release() = 0;
    // The factor the stream is played with, 0 to 1 (the start value);
    // outside values are clamped. A muted player plays silence and keeps
    // its gain.
    virtual void SetGain(float gain) = 0;
    virtual float GetGain() = 0;
    virtual void SetMute(bool mute) = 0;
    virtual bool IsMute() = 0;

protected:
    ~IVoicePlayerChannel() = default;
};

// Called once each at start and exit; they own nothing (the audio engine is
// KVAudioCtrl's InitAudioIO).
RYVOICEENGINE_API bool InitVoiceEngine();
RYVOICEENGINE_API void UnInitVoiceEngine();

// Noise suppression, gain control and echo cancellation are the audio
// engine's own switches; voice-activity detection is this layer's: while it
// is on, voice capture channels send nothing for blocks judged silent.
RYVOICEENGINE_API bool IsEnableAudioNS();
RYVOICEENGINE_API void EnableAudioNS(bool enable);
RYVOICEENGINE_API bool IsEnableAudioAGC();
RYVOICEENGINE_API void EnableAudioAGC(bool enable);
RYVOICEENGINE_API bool IsEnableAudioAEC();
RYVOICEENGINE_API void EnableAudioAEC(bool enable);
RYVOICEENGINE_API bool IsEnableAudioVAD();
RYVOICEENGINE_API void EnableAudioVAD(bool enable);

// A capture channel on the default microphone, Speex wide band; null
// without an audio engine or when capture cannot start.
RYVOICEENGINE_API IVoiceCaptureChannel* CreateVoiceCaptureChannel(IVoiceCaptureChannelNotify& notify);
// Null without an audio engine.
RYVOICEENGINE_API IVoicePlayerChannel* CreateVoicePlayerChannel();
