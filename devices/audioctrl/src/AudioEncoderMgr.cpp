/*
 * Wraps a single codec encoder and feeds it whole frames cut from PCM blocks of varying size. Open
 * creates the encoder, takes the frame size from it and readies the FIFO, and it must succeed
 * before EncodeAudio does any work. EncodeAudio queues its input, resampled first for the
 * narrow-band codecs, then takes one frame out and passes it to whichever encoder pointer is set.
 */
#include "AudioEncoderMgr.h"

#include "CodecRelease.h"
#include "audiocodec/AudioCodec.h"

#include <new>

CAudioEncoderMgr::CAudioEncoderMgr() = default;

CAudioEncoderMgr::~CAudioEncoderMgr()
{
    // Null pointers are skipped, so an object whose Open failed halfway is freed the same way. The
    // Speex encoder goes with its unique_ptr.
    ReleaseCodec(m_amr);
    ReleaseCodec(m_g7221);
    ReleaseCodec(m_ilbc);
    ReleaseCodec(m_aac);
}

void CAudioEncoderMgr::Release()
{
    delete this;
}

bool CAudioEncoderMgr::Open(AUDIO_CODEC_TYPE codec, bool constantQuality)
{
    switch (codec) {
    case AUDIO_CODEC_SPEEX_NB:
    case AUDIO_CODEC_SPEEX_WB:
        m_speex = std::make_unique<CSpeexEncoder>();
        if (!m_speex->Open(codec == AUDIO_CODEC_SPEEX_NB, constantQuality))
            return false;
        m_frameSize = m_speex->GetFrameSize();
        m_resample = codec == AUDIO_CODEC_SPEEX_NB;
        break;
    case AUDIO_CODEC_AMR_WB:
        m_amr = CreateAMR_WB_Encoder();
        if (!m_amr || !m_amr->Init())
            return false;
        m_frameSize = m_amr->GetFrameSize();
        break;
    case AUDIO_CODEC_G7221:
        m_g7221 = CreateG7221Encoder(16000, 320, 24000);
        if (!m_g7221)
            return false;
        m_frameSize = m_g7221->GetFrameSize();
        break;
    case AUDIO_CODEC_AAC:
        m_aac = CreateFaacEncoder();
        if (!m_aac)
            return false;
        m_frameSize = m_aac->GetFrameSize();
        break;
    case AUDIO_CODEC_ILBC:
        m_ilbc = CreateiLbcEncoder();
        if (!m_ilbc)
            return false;
        m_frameSize = m_ilbc->GetFrameSize();
        m_resample = true;
        break;
    default:
        return false;
    }
    // A frame must fit the FIFO whole.
    if (m_frameSize <= 0 || m_frameSize * 2 > kFifoBytes)
        return false;
    if (!m_fifo.Alloc(kFifoBytes) || (m_resample && !m_resampler.Init(16000, 8000)))
        return false;
    try {
        m_frame.assign(static_cast<std::size_t>(m_frameSize), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Set last: EncodeAudio refuses to work while this is AUDIO_CODEC_NONE, so a failed first Open
    // leaves the object inert.
    m_codec = codec;
    return true;
}

bool CAudioEncoderMgr::EncodeAudio(short* pcm, int bytes, char* out, int* outLength)
{
    if (m_codec == AUDIO_CODEC_NONE || !outLength || *outLength <= 0)
        return false;
    // A call with null or empty input still goes on to encode, which lets a caller drain frames
    // left queued by a larger block.
    if (pcm && bytes > 0) {
        if (m_resample) {
            // Capacity going in, bytes produced coming out. 640 input bytes are 320 samples at
            // 16000 Hz, which become 160 samples and just fill m_narrow.
            int narrowBytes = static_cast<int>(sizeof(m_narrow));
            if (m_resampler.Process(pcm, bytes, m_narrow, &narrowBytes))
                m_fifo.Write(m_narrow, narrowBytes);
        } else {
            m_fifo.Write(pcm, bytes);
        }
    }
    // The frame size counts samples of 2 bytes: 320 samples need 640 bytes.
    const int need = m_frameSize * 2;
    // Too little input is reported as false, like an error; the samples stay queued for a later
    // call.
    if (m_fifo.Used() < need)
        return false;
    m_fifo.Read(m_frame.data(), need);
    auto* encoded = reinterpret_cast<std::uint8_t*>(out);
    std::int32_t length = *outLength;
    bool ok = false;
    if (m_speex) {
        int speexLength = *outLength;
        ok = m_speex->Encode(m_frame.data(), out, &speexLength);
        length = speexLength;
    } else if (m_amr) {
        std::int32_t pcmBytes = need;
        ok = m_amr->Encode(8, m_frame.data(), &pcmBytes, encoded, &length);
    } else if (m_g7221) {
        ok = m_g7221->Encode(m_frame.data(), m_frameSize, encoded, &length);
    } else if (m_aac) {
        ok = m_aac->Encode(m_frame.data(), need, encoded, &length);
    } else if (m_ilbc) {
        ok = m_ilbc->Encode(m_frame.data(), need, encoded, &length);
    }
    // *outLength is changed only on success, so after a failure it still holds the caller's
    // capacity.
    if (!ok || length < 0 || length > *outLength)
        return false;
    *outLength = length;
    return true;
}
