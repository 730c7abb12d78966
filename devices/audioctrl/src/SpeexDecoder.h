#pragma once
// One Speex decoder with perceptual enhancement. One thread at a time.
#include <speex/speex.h>

class CSpeexDecoder {
public:
    CSpeexDecoder() = default;
    ~CSpeexDecoder();
    CSpeexDecoder(const CSpeexDecoder&) = delete;
    CSpeexDecoder& operator=(const CSpeexDecoder&) = delete;

    bool Open(bool narrowBand);
    int GetFrameSize() const { return m_frameSize; }
    // With data, one frame; a frame the decoder refuses comes out silent.
    // Without data (a lost frame), the decoder's concealment. out holds
    // GetFrameSize samples; *outLength := their bytes.
    void Decode(const char* data, int length, short* out, int* outLength);

private:
    void* m_state = nullptr;
    SpeexBits m_bits{};
    bool m_bitsInit = false;
    int m_frameSize = 0;
};
