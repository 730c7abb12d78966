#pragma once
// One received audio stream on its way to the speakers.
//
// Threads: PlayAudioPacket on the network receiver's thread, PullPcm on
// the playout thread inside the playout manager's lock; both hold the
// channel's lock for all decoding work. GetAudioLevel on the owner's
// thread, without a lock.
#include "AudioDecoder.h"
#include "MediaSync.h"
#include "PeakMeter.h"
#include "audioctrl/PlayerGain.h"
#include "interfaces/AudioCtrl.h"

class CAudioPlayoutMgr;

class CAudioPlayerChannel : public IAudioPlayerChannel {
public:
    CAudioPlayerChannel(CAudioPlayoutMgr& manager, IAudioPlayerChannelNotify& notify, IAudioPlayerGain* gain = nullptr);
    virtual ~CAudioPlayerChannel();

    void PlayAudioPacket(const char* packet, int length) override;
    void Release() override;
    int GetAudioLevel() override { return m_peak.Take(); }

    // Exactly bytes of PCM, or 0.
    int PullPcm(short* pcm, int bytes);
    // The playout stood still while packets kept coming: they are late, the
    // stream goes on from the newest (playout thread).
    void OnPlayoutStalled();
    // Packets waiting in the jitter buffer (any thread).
    int QueuedPackets();

private:
    CAudioPlayoutMgr& m_manager;
    IAudioPlayerChannelNotify& m_notify;
    IAudioPlayerGain* m_gain;
    CMediaLock m_lock;
    CAudioDecoder m_decoder;
    CPeakMeter m_peak;
};
