#pragma once
// KVAudioCtrl: the process-wide audio engine and its channels. One engine
// per process captures the microphone, removes the loudspeaker's echo and
// hands 20 ms blocks to the capture channels, which encode them into audio
// packets (AudioTypes.h); player channels de-jitter and decode received
// packets, and the engine mixes them into the speakers.
//
// Threads:
// - InitAudioIO and UnInitAudioIO: once each, at start and exit, on one
//   thread; channels are released before UnInitAudioIO.
// - Channel factories, Release, the switches and the device functions: any
//   thread.
// - IAudioCaptureChannelNotify: on the engine's capture thread.
// - IAudioPlayerChannel::PlayAudioPacket: any thread (the network
//   receivers'); decoding for playout runs on the playout thread.
// - GetAudioLevel and GetBitrate: the owner's thread; they take no lock.
// - IAudioMixer: the window's thread; it needs no engine.
#include "interfaces/AudioTypes.h"
#include "interfaces/KVExport.h"

#include <string>

// Implemented by the owner of a capture channel; slot order is part of the
// interface.
class KV_INTERFACE IAudioCaptureChannelNotify {
public:
    // Never called by the engine.
    virtual void OnAudioCapEvent(int event) = 0;
    // Asked before every captured block; false skips the block (no level,
    // no encoding).
    virtual bool IsAudioCapEnable() = 0;
    // One whole audio packet (head, payload, 0xF0).
    virtual void OnAudioCapData(const char* packet, int length) = 0;

protected:
    ~IAudioCaptureChannelNotify() = default;
};

class KV_INTERFACE IAudioCaptureChannel {
public:
    // Unregisters (capture stops with the last channel) and deletes.
    virtual void Release() = 0;
    // The largest absolute sample (0 .. 32767) captured since the last
    // call; the call clears it.
    virtual int GetAudioLevel() = 0;
    // Kilobits per second of packets produced since the previous call.
    virtual double GetBitrate() = 0;

protected:
    ~IAudioCaptureChannel() = default;
};

// Never called by the engine.
class KV_INTERFACE IAudioPlayerChannelNotify {
public:
    virtual void OnAudioPlayerEvent(int event) = 0;

protected:
    ~IAudioPlayerChannelNotify() = default;
};

class KV_INTERFACE IAudioPlayerChannel {
public:
    // One audio packet as received. Packets under 8 bytes are ignored; a
    // codec value the engine cannot decode resets the channel.
    virtual void PlayAudioPacket(const char* packet, int length) = 0;
    // Unregisters (playout stops with the last channel) and deletes.
    virtual void Release() = 0;
    // The largest absolute sample (0 .. 32767) played since the last call;
    // the call clears it.
    virtual int GetAudioLevel() = 0;

protected:
    ~IAudioPlayerChannel() = default;
};

// Encodes 16000 Hz PCM into one codec's frames. One thread at a time.
class KV_INTERFACE IAudioEncoderMgr {
public:
    virtual void Release() = 0;
    // Queues bytes of PCM and encodes at most one frame into out; on entry
    // *outLength is the capacity of out, on success the frame's length.
    // False when no frame was produced.
    virtual bool EncodeAudio(short* pcm, int bytes, char* out, int* outLength) = 0;
    // Codec samples per frame: the packet timestamp's step.
    virtual int GetFrameSize() = 0;

protected:
    ~IAudioEncoderMgr() = default;
};

// Rows of the capture-device table of EnumAudioCaptureDevices.
constexpr int kAudioDeviceNameChars = 260;
constexpr int kAudioDeviceRows = 20;

// Creates the engine unless one exists (a second call keeps it and ignores
// the flag). True asks for the system's own echo canceller, which this
// platform does not have: the engine then writes so in the trace and uses
// its own processing.
KVAUDIOCTRL_API void InitAudioIO(bool systemEchoCanceller);
// Closes capture and playout and deletes the engine; nothing without one.
KVAUDIOCTRL_API void UnInitAudioIO();

// One capture-device list serves the three device functions: the default
// input first (the settings' device 0), then the other inputs. They work
// without an engine and without an open stream.
KVAUDIOCTRL_API int GetAudioCaptureDeviceCount();
// Row n: name := "<device>(<host API>)", device := the sound system's own
// device number; false when there is no row n.
KVAUDIOCTRL_API bool GetAudioCaptureDeviceName(int n, std::string& name, int& device);
// Writes at most 20 rows of the list as text (each cut to 259 characters
// and terminated); count := the rows written. The caller provides 20 rows.
KVAUDIOCTRL_API void EnumAudioCaptureDevices(wchar_t names[][kAudioDeviceNameChars], long& count);

// Null without an engine, for a codec that cannot be encoded, or when
// capture cannot start. The first capture channel opens row `device` of the
// device list (the default for -1 or a row that does not exist); later
// channels share its stream.
KVAUDIOCTRL_API IAudioCaptureChannel* CreateAudioCaptureChannel(IAudioCaptureChannelNotify& notify, int device,
                                                                AUDIO_CODEC_TYPE codec);
// Null without an engine. The channel is returned even when the output
// stream could not be opened (it stays silent).
KVAUDIOCTRL_API IAudioPlayerChannel* CreateAudioPlayerChannel(IAudioPlayerChannelNotify& notify);
// constantQuality matters for Speex only: true is quality 10, false variable
// bit rate at quality 8 with discontinuous transmission. Null for a codec
// that cannot be encoded.
KVAUDIOCTRL_API IAudioEncoderMgr* CreateAudioEncoderMgr(AUDIO_CODEC_TYPE codec, bool constantQuality);

// Process-wide switches of the engine's echo cancellation (initially on),
// noise suppression (on) and automatic gain control (off). False, nothing,
// without an engine.
KVAUDIOCTRL_API bool IsEnableAec();
KVAUDIOCTRL_API void EnableAec(bool enable);
KVAUDIOCTRL_API bool IsEnableAns();
KVAUDIOCTRL_API void EnableAns(bool enable);
KVAUDIOCTRL_API bool IsEnableAGC();
KVAUDIOCTRL_API void EnableAGC(bool enable);

// The system mixer of the default capture and playback devices. Volumes are
// fractions 0.0 .. 1.0 of each control's range; a control the device lacks
// reads 0 (false) and ignores writes. Slot order is part of the interface.
class KV_INTERFACE IAudioMixer {
public:
    // The recording source's volume: the one the capture selector selects,
    // else the capture volume.
    virtual float GetMicrophoneVolume() = 0;
    virtual void SetMicrophoneVolume(float volume) = 0;
    // The master volume; setting it also sets the wave-out ("PCM") volume.
    virtual float GetSpeakerVolume() = 0;
    virtual void SetSpeakerVolume(float volume) = 0;
    virtual void SetSpeakerMute(bool mute) = 0;
    // True when the speakers' switch can be read and is off.
    virtual bool IsSpeakerMute() = 0;
    // Closes the mixer and deletes the object.
    virtual void Release() = 0;

protected:
    ~IAudioMixer() = default;
};

// Null when the default capture or playback device cannot be opened
// (22050 Hz mono 16-bit) or its mixer cannot be read.
KVAUDIOCTRL_API IAudioMixer* CreateAudioMixer();
