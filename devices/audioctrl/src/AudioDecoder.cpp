/*
 * Turns packets of changing codecs into 16000 Hz PCM for the playout. Most codecs store packets in
 * the jitter buffer and decode on demand in PullPcm; AAC is decoded at once in PutPacket. Both
 * ways go through Decode and end in the FIFO, which evens out frame size against the size asked
 * for. Open sets up the parts for one codec, and m_codec names it only once all of them are ready.
 */
#include "AudioDecoder.h"

#include "CodecRelease.h"
#include "audiocodec/AudioCodec.h"

CAudioDecoder::CAudioDecoder() = default;

CAudioDecoder::~CAudioDecoder()
{
    Reset();
}

void CAudioDecoder::Reset()
{
    // Also serves as the clean-up for a half-finished Open, so it has to cope with parts that were
    // never created.
    m_jitter.Destroy();
    m_speex.reset();
    ReleaseCodec(m_amr);
    ReleaseCodec(m_g7221);
    ReleaseCodec(m_ilbc);
    ReleaseCodec(m_aac);
    m_resampler.Destroy();
    m_fifo.Free();
    m_resample = false;
    m_useJitter = true;
    m_step = 0;
    m_codec = AUDIO_CODEC_NONE;
}

bool CAudioDecoder::Open(int codec)
{
    Reset();
    bool created = false;
    switch (codec) {
    case AUDIO_CODEC_SPEEX_NB:
    case AUDIO_CODEC_SPEEX_WB: {
        auto speex = std::make_unique<CSpeexDecoder>();
        if (speex->Open(codec == AUDIO_CODEC_SPEEX_NB)) {
            m_step = speex->GetFrameSize();
            m_speex = std::move(speex);
            // The narrow-band decoder gives 8000 Hz, so its output must pass the resampler; the
            // wide-band one already gives 16000 Hz.
            m_resample = codec == AUDIO_CODEC_SPEEX_NB;
            created = true;
        }
        break;
    }
    case AUDIO_CODEC_AMR_WB:
        m_amr = CreateAMR_WB_Decoder();
        if (m_amr && m_amr->Init()) {
            m_step = m_amr->GetFrameSize();
            created = true;
        }
        break;
    case AUDIO_CODEC_G7221:
        m_g7221 = CreateG7221Decoder(16000, 320, 24000);
        if (m_g7221) {
            m_step = m_g7221->GetFrameSize();
            created = true;
        }
        break;
    case AUDIO_CODEC_AAC:
        m_aac = CreateFaacDecoder();
        if (m_aac) {
            m_step = m_aac->GetFrameSize();
            // Packets of this codec skip the jitter buffer, so their sequence numbers go unused
            // and no loss is concealed.
            m_useJitter = false;
            created = true;
        }
        break;
    case AUDIO_CODEC_ILBC:
        m_ilbc = CreateiLbcDecoder();
        if (m_ilbc) {
            m_step = m_ilbc->GetFrameSize();
            m_resample = true;
            created = true;
        }
        break;
    default:
        break;
    }
    // One failed part discards the rest. m_codec then stays AUDIO_CODEC_NONE, PullPcm gives 0, and
    // a later packet tries to open again.
    if (!created || !m_fifo.Alloc(kFifoBytes) || (m_resample && !m_resampler.Init(8000, 16000)) ||
        (m_useJitter && !m_jitter.Init(m_step))) {
        Reset();
        return false;
    }
    m_codec = codec;
    return true;
}

bool CAudioDecoder::PutPacket(const std::uint8_t* payload, int length, std::uint8_t codec, std::uint16_t sequence)
{
    if (codec != m_codec && !Open(codec))
        return false;
    if (m_useJitter) {
        // Cutting a frame would hand its decoder a damaged one: drop it and
        // let the loss be concealed.
        m_jitter.Put(reinterpret_cast<const char*>(payload), length, sequence);
        return true;
    }
    int produced = kDecodeBytes;
    // A frame that fails to decode is skipped but still returns true, since false would make the
    // caller reset the decoder.
    if (Decode(payload, length, m_decoded, &produced))
        m_fifo.Write(m_decoded, produced);
    return true;
}

bool CAudioDecoder::Decode(const std::uint8_t* data, int length, short* out, int* outLength)
{
    const int capacity = *outLength;
    bool ok = false;
    if (m_speex) {
        // The frame size counts samples, hence the 2 for bytes.
        if (capacity < m_speex->GetFrameSize() * 2)
            return false;
        m_speex->Decode(reinterpret_cast<const char*>(data), length, out, outLength);
        ok = true;
    } else if (m_amr) {
        std::int32_t produced = capacity;
        ok = m_amr->Decode(data, length, out, &produced);
        *outLength = produced;
    } else if (m_ilbc) {
        std::int32_t produced = capacity;
        ok = m_ilbc->Decode(data, length, out, &produced);
        *outLength = produced;
    } else if (m_g7221 || m_aac) {
        // These two decoders aren't asked to conceal a loss: a missing frame yields no PCM, unlike
        // in the branches above.
        if (!data || length <= 0)
            return false;
        std::int32_t produced = capacity;
        ok = m_g7221 ? m_g7221->Decode(data, length, out, &produced) : m_aac->Decode(data, length, out, &produced);
        *outLength = produced;
    }
    if (!ok || *outLength < 0 || *outLength > capacity)
        return false;
    if (m_resample) {
        // Doubling the rate doubles the bytes: 320 become 640. The result is copied back without
        // regard to capacity, so out must hold kDecodeBytes, as m_decoded does.
        int resampled = kDecodeBytes;
        if (!m_resampler.Process(out, *outLength, m_resampled, &resampled))
            return false;
        std::copy(m_resampled, m_resampled + resampled / 2, out);
        *outLength = resampled;
    }
    return true;
}

int CAudioDecoder::PullPcm(short* pcm, int bytes)
{
    if (m_codec == AUDIO_CODEC_NONE || bytes <= 0)
        return 0;
    // At most one frame is decoded per call, and a short result stays queued. If 640 bytes are
    // asked for and frames give 480, the first call returns 0; the second has 960, returns 640 and
    // leaves 320.
    if (m_fifo.Used() < bytes) {
        if (!m_useJitter)
            return 0;
        int length = 0;
        const bool present = m_jitter.Get(m_packet, &length);
        int produced = kDecodeBytes;
        if (Decode(present ? reinterpret_cast<const std::uint8_t*>(m_packet) : nullptr, present ? length : 0,
                   m_decoded, &produced))
            m_fifo.Write(m_decoded, produced);
    }
    if (m_fifo.Used() < bytes)
        return 0;
    return m_fifo.Read(pcm, bytes);
}
