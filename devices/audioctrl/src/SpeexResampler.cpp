/*
 * Wraps one SpeexDSP resampler state and turns its sample counts into byte lengths. Init replaces
 * the previous state, so it can be called again for other rates, and Process returns false until
 * an Init has succeeded.
 */
#include "SpeexResampler.h"

CSpeexResampler::~CSpeexResampler()
{
    Destroy();
}

bool CSpeexResampler::Init(int inputRate, int outputRate)
{
    Destroy();
    int error = 0;
    m_state = speex_resampler_init(1, static_cast<spx_uint32_t>(inputRate), static_cast<spx_uint32_t>(outputRate), 3,
                                   &error);
    if (error != RESAMPLER_ERR_SUCCESS) {
        Destroy();
        return false;
    }
    return m_state != nullptr;
}

void CSpeexResampler::Destroy()
{
    if (m_state)
        speex_resampler_destroy(m_state);
    m_state = nullptr;
}

bool CSpeexResampler::Process(const short* input, int inputBytes, short* output, int* outLength)
{
    if (!m_state || !outLength || inputBytes < 0 || *outLength < 0)
        return false;
    // Speex counts 16-bit samples: 640 bytes go in as 320, and an odd last byte is left out.
    spx_uint32_t in = static_cast<spx_uint32_t>(inputBytes / 2);
    spx_uint32_t out = static_cast<spx_uint32_t>(*outLength / 2);
    if (speex_resampler_process_int(m_state, 0, input, &in, output, &out) != RESAMPLER_ERR_SUCCESS)
        return false;
    *outLength = static_cast<int>(out * 2);
    return true;
}
