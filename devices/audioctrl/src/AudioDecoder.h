#pragma once
// The decoding side of a player channel: the decoder of the codec the
// packets name, the jitter buffer, the 8000 -> 16000 Hz resampler of the
// narrow-band codecs and a 200 ms PCM FIFO the playout pulls from. A packet
// of another codec than the last discards all of it and starts over.
//
// Not locked: the player channel holds its lock around every call.
#include "JitterBuffer.h"
#include "SpeexDecoder.h"
#include "SpeexResampler.h"
#include "audioctrl/PcmFifo.h"
#include "interfaces/AudioTypes.h"

#include <cstdint>
#include <memory>

class IAMRWBDecoder;
class IG7221Decoder;
class IiLbcDecoder;
class IFaacDecoder;

class CAudioDecoder {
public:
    static constexpr int kFifoBytes = 6400;
    static constexpr int kDecodeBytes = 8192;

    CAudioDecoder();
    ~CAudioDecoder();
    CAudioDecoder(const CAudioDecoder&) = delete;
    CAudioDecoder& operator=(const CAudioDecoder&) = delete;

    // One packet's payload. False (the caller resets) when the codec cannot
    // be opened. A payload larger than the jitter buffer hands out is
    // dropped whole.
    bool PutPacket(const std::uint8_t* payload, int length, std::uint8_t codec, std::uint16_t sequence);
    // Drops decoder, jitter buffer, resampler and queued PCM: nothing plays
    // until a packet opens a decoder again.
    void Reset();
    // Exactly bytes of 16000 Hz PCM, or 0 when not that much is ready.
    int PullPcm(short* pcm, int bytes);
    // The playout stood still: the jitter buffer goes on from the newest
    // packet.
    void Resync() { m_jitter.Restart(); }
    // Packets in the jitter buffer waiting to be played.
    int QueuedPackets() { return m_jitter.Queued(); }

    int Codec() const { return m_codec; }

private:
    bool Open(int codec);
    // With data null, a lost frame. *outLength: capacity in, bytes out.
    bool Decode(const std::uint8_t* data, int length, short* out, int* outLength);

    CJitterBuffer m_jitter;
    CSpeexResampler m_resampler;
    CPcmFifo m_fifo;
    std::unique_ptr<CSpeexDecoder> m_speex;
    IAMRWBDecoder* m_amr = nullptr;
    IG7221Decoder* m_g7221 = nullptr;
    IiLbcDecoder* m_ilbc = nullptr;
    IFaacDecoder* m_aac = nullptr;
    int m_codec = AUDIO_CODEC_NONE;
    bool m_resample = false;
    bool m_useJitter = true;
    int m_step = 0;

    char m_packet[CJitterBuffer::kMaxPacket];
    short m_decoded[kDecodeBytes / 2];
    short m_resampled[kDecodeBytes / 2];
};
