/*
 * Turns Speex packets into 16-bit samples, with Open preparing the codec state and bit reader that
 * Decode uses for each frame. Open must have succeeded before Decode, which does not check. The
 * decoder carries its history from frame to frame, so packets and losses have to be passed in
 * playing order.
 */
#include "SpeexDecoder.h"

#include <algorithm>

CSpeexDecoder::~CSpeexDecoder()
{
    if (m_bitsInit)
        speex_bits_destroy(&m_bits);
    if (m_state)
        speex_decoder_destroy(m_state);
}

bool CSpeexDecoder::Open(bool narrowBand)
{
    if (m_state)
        return false;
    const SpeexMode* mode = speex_lib_get_mode(narrowBand ? SPEEX_MODEID_NB : SPEEX_MODEID_WB);
    if (!mode)
        return false;
    m_state = speex_decoder_init(mode);
    if (!m_state)
        return false;
    int on = 1;
    speex_decoder_ctl(m_state, SPEEX_SET_ENH, &on);
    // 160 samples in narrow band and 320 in wide band, 20 ms in both.
    speex_decoder_ctl(m_state, SPEEX_GET_FRAME_SIZE, &m_frameSize);
    speex_bits_init(&m_bits);
    m_bitsInit = true;
    return m_frameSize > 0;
}

void CSpeexDecoder::Decode(const char* data, int length, short* out, int* outLength)
{
    if (data && length > 0) {
        // Replaces any bits left from the packet before.
        speex_bits_read_from(&m_bits, data, length);
        if (speex_decode_int(m_state, &m_bits, out) != 0)
            std::fill(out, out + m_frameSize, static_cast<short>(0));
    } else {
        speex_decode_int(m_state, nullptr, out);
    }
    *outLength = m_frameSize * 2;
}
