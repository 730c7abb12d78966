#pragma once
// One Speex encoder: narrow band (8000 Hz, 160 samples) or wide band
// (16000 Hz, 320 samples). One thread at a time.
#include <speex/speex.h>

class CSpeexEncoder {
public:
    CSpeexEncoder() = default;
    ~CSpeexEncoder();
    CSpeexEncoder(const CSpeexEncoder&) = delete;
    CSpeexEncoder& operator=(const CSpeexEncoder&) = delete;

    // constantQuality: quality 10; otherwise variable bit rate at quality 8
    // with discontinuous transmission. Complexity 3 either way.
    bool Open(bool narrowBand, bool constantQuality);
    int GetFrameSize() const { return m_frameSize; }
    // One frame of GetFrameSize samples; on entry *outLength is the
    // capacity, on return the bytes written.
    bool Encode(const short* pcm, char* out, int* outLength);

private:
    void* m_state = nullptr;
    SpeexBits m_bits{};
    bool m_bitsInit = false;
    int m_frameSize = 0;
};
