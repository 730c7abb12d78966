#pragma once
// A mono SpeexDSP resampler at quality 3. One thread at a time.
#include <speex/speex_resampler.h>

class CSpeexResampler {
public:
    CSpeexResampler() = default;
    ~CSpeexResampler();
    CSpeexResampler(const CSpeexResampler&) = delete;
    CSpeexResampler& operator=(const CSpeexResampler&) = delete;

    bool Init(int inputRate, int outputRate);
    void Destroy();
    bool IsOpen() const { return m_state != nullptr; }
    // On entry *outLength is the output capacity in bytes, on return the
    // bytes written; input that does not fit is not consumed.
    bool Process(const short* input, int inputBytes, short* output, int* outLength);

private:
    SpeexResamplerState* m_state = nullptr;
};
