#pragma once
// One outgoing audio stream of the microphone: every block the owner wants
// is encoded and, when the encoder gives a frame, leaves as one audio
// packet through the owner's notify.
//
// Threads: OnCaptureBlock on the capture thread under the capture
// manager's lock; Release, GetAudioLevel and GetBitrate on the owner's.
#include "AudioEncoderMgr.h"
#include "CaptureBlockSink.h"
#include "MediaSync.h"
#include "PeakMeter.h"
#include "audioctrl/CaptureGate.h"

#include <vector>

class CAudioCaptureMgr;

class CAudioCaptureChannel : public IAudioCaptureChannel, public ICaptureBlockSink {
public:
    // The encoder's output capacity, so a packet is at most 1074 bytes.
    static constexpr int kPayloadCapacity = 1066;

    CAudioCaptureChannel(CAudioCaptureMgr& manager, IAudioCaptureChannelNotify& notify, IAudioCaptureGate* gate);
    virtual ~CAudioCaptureChannel();

    // Opens the encoder and registers with the capture manager.
    bool Open(int device, AUDIO_CODEC_TYPE codec);

    void Release() override;
    int GetAudioLevel() override { return m_peak.Take(); }
    double GetBitrate() override { return m_bitrate.Kbps(); }

    bool IsCaptureWanted() override { return m_notify.IsAudioCapEnable(); }
    void OnCaptureBlock(const short* pcm, int bytes) override;

private:
    CAudioCaptureMgr& m_manager;
    IAudioCaptureChannelNotify& m_notify;
    IAudioCaptureGate* m_gate;
    IAudioEncoderMgr* m_encoder = nullptr;
    AUDIO_CODEC_TYPE m_codec = AUDIO_CODEC_NONE;
    bool m_registered = false;
    CAudioPacketStream m_stream;
    CPeakMeter m_peak;
    CBitrateMeter m_bitrate;
    std::uint8_t m_packet[kPayloadCapacity + kAudioPacketOverhead];
    // The block scaled by the gate's gain (capture thread).
    std::vector<short> m_scaled;
};
