// The encoder slot classes over libavcodec's encoders, and their factories.
#include "videocodec/VideoCodec.h"

#include "avencoder/AVVideoEncoder.h"
#include "avencoder/X264Settings.h"

namespace {

// The slots every encoder shares: encode and release.
template <class Interface>
class CEncoderSlots : public Interface {
public:
    // Release deletes through this base class, so the destructor must be virtual for the derived
    // encoder to be destroyed whole.
    virtual ~CEncoderSlots() = default;
    bool Encode(const std::uint8_t* picture, std::int32_t* length, std::uint8_t* out, std::int32_t* outLength,
                bool* keyFrame) override
    {
        return m_encoder.Encode(picture, length, out, outLength, keyFrame);
    }
    // Valid only on an object made with new, as the factories below make it; the pointer is dead
    // afterwards.
    void Release() override { delete this; }

protected:
    CAVVideoEncoder m_encoder;
};

class CMpeg4Encoder final : public CEncoderSlots<IMpeg4Encoder> {
public:
    bool Open(std::int32_t width, std::int32_t height, std::int32_t maxKeyInterval, std::int32_t minKeyInterval,
              std::int32_t quantiser) override
    {
        // Accepts 1 to 31 and refuses 0 or 32 before m_encoder is touched, so a refused call
        // leaves its state as it was.
        if (quantiser <= 0 || quantiser > 31)
            return false;
        AVEncoderSettings settings;
        settings.codec = "mpeg4";
        settings.maxKeyInterval = maxKeyInterval;
        settings.minKeyInterval = minKeyInterval;
        settings.quantiser = quantiser;
        return m_encoder.Open(width, height, settings);
    }
    void Close() override { m_encoder.Close(); }
};

class CX264Encoder final : public CEncoderSlots<IX264Encoder> {
public:
    bool Open(std::int32_t width, std::int32_t height, std::int32_t maxKeyInterval, std::int32_t minKeyInterval,
              std::int32_t crf) override
    {
        // Zero is accepted here, unlike a quantiser of zero in the other two encoders; 51 passes
        // and 52 is refused.
        if (crf < 0 || crf > 51)
            return false;
        const AVEncoderSettings settings = X264Settings(maxKeyInterval, minKeyInterval, crf);
        return m_encoder.Open(width, height, settings);
    }
};

class CXvidEncoder final : public CEncoderSlots<IXvidEncoder> {
public:
    bool Open(std::int32_t width, std::int32_t height, std::int32_t quantiser) override
    {
        if (quantiser <= 0 || quantiser > 31)
            return false;
        AVEncoderSettings settings;
        settings.codec = "libxvid";
        // This Open takes no key intervals, so both are fixed: a maximum of 100 and a minimum of
        // 1.
        settings.maxKeyInterval = 100;
        settings.minKeyInterval = 1;
        settings.quantiser = quantiser;
        return m_encoder.Open(width, height, settings);
    }
};

}  // namespace

IWMV9Encoder* CreateWMV9Encoder()
{
    // No WMV9 encoder exists on this platform.
    return nullptr;
}

IMpeg4Encoder* CreateMpeg4Encoder()
{
    // Comes back unopened: the caller calls Open before encoding and ends with Release, which
    // frees the object.
    return new CMpeg4Encoder;
}

IX264Encoder* CreateX264Encoder()
{
    return new CX264Encoder;
}

IXvidEncoder* CreateXvidEncoder()
{
    return new CXvidEncoder;
}
