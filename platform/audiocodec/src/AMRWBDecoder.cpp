// AMR-WB decoding through opencore-amrwb.
#include "audiocodec/AudioCodec.h"

#include <cstring>

extern "C" {
#include <opencore-amrwb/dec_if.h>
}

namespace {

constexpr int kFrameSamples = 320;

// Speech bytes after the table-of-contents byte, per frame type (RFC 4867
// storage format): modes 0 to 8, the comfort-noise frame (9), reserved
// types (10 to 13, never valid), speech lost (14) and no data (15).
constexpr int kSpeechBytes[16] = {17, 23, 32, 36, 40, 46, 50, 58, 60, 5, -1, -1, -1, -1, 0, 0};
constexpr int kMaxFrameBytes = 61;

// The frame the decoder sees for a lost or malformed one: frame type 14
// (speech lost), which takes the decoder's concealment path.
constexpr std::uint8_t kSpeechLostToc = 14 << 3;

// A frame as stored: the table-of-contents byte's padding bit clear and its
// length exactly what the frame type names.
bool IsWholeFrame(const std::uint8_t* data, std::int32_t length)
{
    if (!data || length <= 0 || length > kMaxFrameBytes || (data[0] & 0x80))
        return false;
    const int bytes = kSpeechBytes[(data[0] >> 3) & 0x0F];
    return bytes >= 0 && length == 1 + bytes;
}

class CAMRWBDecoder final : public IAMRWBDecoder {
public:
    ~CAMRWBDecoder()
    {
        if (m_state)
            D_IF_exit(m_state);
    }

    bool Init() override
    {
        if (!m_state)
            m_state = D_IF_init();
        return m_state != nullptr;
    }

    bool Decode(const std::uint8_t* data, std::int32_t length, std::int16_t* pcm, std::int32_t* outLength) override
    {
        if (!m_state || !pcm || !outLength || *outLength < kFrameSamples * 2)
            return false;
        // The library reads as many bytes as the frame type names, whatever
        // it was given: it only ever sees a whole frame in a buffer of the
        // largest frame's size.
        std::uint8_t frame[kMaxFrameBytes] = {};
        if (IsWholeFrame(data, length))
            std::memcpy(frame, data, static_cast<std::size_t>(length));
        else
            frame[0] = kSpeechLostToc;
        D_IF_decode(m_state, frame, pcm, _good_frame);
        *outLength = kFrameSamples * 2;
        return true;
    }

    void Release() override { delete this; }
    int GetFrameSize() override { return kFrameSamples; }

private:
    void* m_state = nullptr;
};

}  // namespace

IAMRWBDecoder* CreateAMR_WB_Decoder()
{
    return new CAMRWBDecoder;
}
