// AMR-WB encoding through vo-amrwbenc.
#include "audiocodec/AudioCodec.h"

#include <cstring>

extern "C" {
#include <vo-amrwbenc/enc_if.h>
}

namespace {

constexpr int kFrameSamples = 320;
constexpr int kHighestMode = 8;
// The largest storage-format frame: mode 8, 1 + 60 bytes.
constexpr int kMaxFrameBytes = 61;

// Init creates the library state and the destructor frees it, so an object without a successful
// Init refuses each Encode.
class CAMRWBEncoder final : public IAMRWBEncoder {
public:
    ~CAMRWBEncoder()
    {
        if (m_state)
            E_IF_exit(m_state);
    }

    bool Init() override
    {
        // A second Init keeps the running state, so nothing leaks and the encoder's history goes
        // on.
        if (!m_state)
            m_state = E_IF_init();
        return m_state != nullptr;
    }

    int GetFrameSize() override { return kFrameSamples; }

    bool Encode(int mode, const std::int16_t* pcm, std::int32_t* pcmBytes, std::uint8_t* out,
                std::int32_t* outLength) override
    {
        if (!m_state || mode < 0 || mode > kHighestMode || !pcm || !pcmBytes || !out || !outLength)
            return false;
        // pcmBytes must be 640, one frame of 320 samples at 16 bits; outLength carries the
        // capacity in and the size out.
        if (*pcmBytes != kFrameSamples * 2 || *outLength <= 0)
            return false;
        // Without discontinuous transmission every call gives a speech
        // frame of the mode asked for.
        std::uint8_t frame[kMaxFrameBytes + 3] = {};
        const int n = E_IF_encode(m_state, mode, pcm, frame, 0);
        // Encoding into the local frame first leaves out untouched on failure: mode 8 gives 61
        // bytes, which a capacity of 60 refuses.
        if (n <= 0 || n > kMaxFrameBytes || n > *outLength)
            return false;
        std::memcpy(out, frame, static_cast<std::size_t>(n));
        *outLength = n;
        return true;
    }

    void Release() override { delete this; }

private:
    void* m_state = nullptr;
};

}  // namespace

IAMRWBEncoder* CreateAMR_WB_Encoder()
{
    return new CAMRWBEncoder;
}
