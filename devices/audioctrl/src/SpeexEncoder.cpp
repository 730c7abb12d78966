/*
 * Encodes 16-bit samples into Speex packets, one frame per Encode call. Open chooses band and rate
 * control once per object and has to succeed first; the frame size it reads from the codec is the
 * number of samples Encode takes from pcm. The codec state carries over between frames, so one
 * object serves one stream.
 */
#include "SpeexEncoder.h"

CSpeexEncoder::~CSpeexEncoder()
{
    if (m_state)
        speex_encoder_destroy(m_state);
    if (m_bitsInit)
        speex_bits_destroy(&m_bits);
}

bool CSpeexEncoder::Open(bool narrowBand, bool constantQuality)
{
    if (m_state)
        return false;
    const SpeexMode* mode = speex_lib_get_mode(narrowBand ? SPEEX_MODEID_NB : SPEEX_MODEID_WB);
    if (!mode)
        return false;
    m_state = speex_encoder_init(mode);
    if (!m_state)
        return false;
    if (constantQuality) {
        int quality = 10;
        // The control call takes an untyped pointer, so the types matter: this quality is an int,
        // the variable-rate one below a float.
        speex_encoder_ctl(m_state, SPEEX_SET_QUALITY, &quality);
    } else {
        int on = 1;
        float quality = 8.0f;
        speex_encoder_ctl(m_state, SPEEX_SET_VBR, &on);
        speex_encoder_ctl(m_state, SPEEX_SET_VBR_QUALITY, &quality);
        speex_encoder_ctl(m_state, SPEEX_SET_DTX, &on);
    }
    int complexity = 3;
    speex_encoder_ctl(m_state, SPEEX_SET_COMPLEXITY, &complexity);
    speex_encoder_ctl(m_state, SPEEX_GET_FRAME_SIZE, &m_frameSize);
    speex_bits_init(&m_bits);
    m_bitsInit = true;
    return m_frameSize > 0;
}

bool CSpeexEncoder::Encode(const short* pcm, char* out, int* outLength)
{
    // *outLength is the room in out on entry and the bytes written on return.
    if (!m_state || !outLength || *outLength <= 0)
        return false;
    // Without the reset this frame would be appended to the last one's bits.
    speex_bits_reset(&m_bits);
    // The encoder takes a writable frame though it does not change it.
    speex_encode_int(m_state, const_cast<spx_int16_t*>(pcm), &m_bits);
    *outLength = speex_bits_write(&m_bits, out, *outLength);
    return true;
}
