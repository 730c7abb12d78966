#pragma once
// Adapts the engine's 16000 Hz PCM to one codec's frames: the narrow-band
// codecs through a 16000 -> 8000 Hz resampler, all through a FIFO that
// collects input until a whole frame is there. One frame per call at most.
// One caller thread at a time; no allocation per call.
#include "SpeexEncoder.h"
#include "SpeexResampler.h"
#include "audioctrl/PcmFifo.h"
#include "interfaces/AudioCtrl.h"

#include <memory>
#include <vector>

class IAMRWBEncoder;
class IG7221Encoder;
class IiLbcEncoder;
class IFaacEncoder;

class CAudioEncoderMgr : public IAudioEncoderMgr {
public:
    static constexpr int kFifoBytes = 6400;

    CAudioEncoderMgr();
    virtual ~CAudioEncoderMgr();

    bool Open(AUDIO_CODEC_TYPE codec, bool constantQuality);

    void Release() override;
    bool EncodeAudio(short* pcm, int bytes, char* out, int* outLength) override;
    int GetFrameSize() override { return m_frameSize; }

private:
    std::unique_ptr<CSpeexEncoder> m_speex;
    IAMRWBEncoder* m_amr = nullptr;
    IG7221Encoder* m_g7221 = nullptr;
    IiLbcEncoder* m_ilbc = nullptr;
    IFaacEncoder* m_aac = nullptr;
    int m_codec = AUDIO_CODEC_NONE;
    bool m_resample = false;
    int m_frameSize = 0;
    CSpeexResampler m_resampler;
    CPcmFifo m_fifo;
    short m_narrow[160];
    std::vector<short> m_frame;
};
