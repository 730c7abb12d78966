// The decoder slot classes over libavcodec's decoders, and their factories.
#include "videocodec/VideoCodec.h"

#include <cstdint>

#include "AVVideoDecoder.h"
#include "JpegFrame.h"
#include "PictureSize.h"

namespace {

// The frame header of the suite carries no WMV9 sequence header (the 4-byte
// STRUCT_C of the Simple and Main profiles), so every WMV9 stream is taken to
// have this one: Main profile, 15 frames per second, loop filter on, fast
// transform, variable-size transform, no multiresolution, no range
// reduction, no B-frames, implicit quantiser, run-time marker set.
constexpr std::uint8_t kWMV9SequenceHeader[] = {0x47, 0xF9, 0x08, 0x01};

constexpr char kMpeg4[] = "mpeg4";
constexpr char kH264[] = "h264";

// The slots every decoder shares: decode (the length by pointer or by value,
// as the interface has it) and release.
template <class Interface>
class CDecoderSlots : public Interface {
public:
    virtual ~CDecoderSlots() = default;
    void Release() override { delete this; }

protected:
    bool DecodeFrame(const std::uint8_t* frame, std::int32_t length, std::uint8_t* out, std::int32_t* outLength)
    {
        return m_decoder.Decode(frame, length, out, outLength);
    }

    CAVVideoDecoder m_decoder;
};

// MPEG-4 and H.264: open at a size, decode with the length by pointer, close.
template <class Interface, const char* Codec>
class CPlainDecoder final : public CDecoderSlots<Interface> {
public:
    bool Open(std::int32_t width, std::int32_t height) override { return this->m_decoder.Open(Codec, width, height); }
    bool Decode(const std::uint8_t* frame, std::int32_t* length, std::uint8_t* out, std::int32_t* outLength) override
    {
        return length && this->DecodeFrame(frame, *length, out, outLength);
    }
    void Close() override { this->m_decoder.Close(); }
};

class CWMV9Decoder final : public CDecoderSlots<IWMV9Decoder> {
public:
    bool Open(std::int32_t width, std::int32_t height, std::int32_t, std::int32_t) override
    {
        CAVVideoDecoder::Options options;
        options.sequenceHeader = kWMV9SequenceHeader;
        options.sequenceHeaderLength = sizeof kWMV9SequenceHeader;
        // Any bytes parse as some WMV9 picture; only an undamaged one is
        // taken for a picture of this stream.
        options.refuseDamaged = true;
        return m_decoder.Open("wmv3", width, height, options);
    }
    bool Decode(const std::uint8_t* frame, std::int32_t* length, std::uint8_t* out, std::int32_t* outLength) override
    {
        return length && DecodeFrame(frame, *length, out, outLength);
    }
    void Close() override { m_decoder.Close(); }
};

class CXvidDecoder final : public CDecoderSlots<IXvidDecoder> {
public:
    bool Open(std::int32_t width, std::int32_t height) override { return m_decoder.Open(kMpeg4, width, height); }
    bool Decode(const std::uint8_t* frame, std::int32_t length, std::uint8_t* out, std::int32_t* outLength) override
    {
        return DecodeFrame(frame, length, out, outLength);
    }
};

class CMJPGDecoder final : public CDecoderSlots<IMJPGDecoder> {
public:
    bool Open(std::int32_t width, std::int32_t height)
    {
        CAVVideoDecoder::Options options;
        // A camera frame with damaged coded data is dropped; the next one
        // comes a frame time later.
        options.refuseDamaged = true;
        return m_decoder.Open("mjpeg", width, height, options);
    }
    bool Decode(const std::uint8_t* jpeg, std::int32_t length, std::uint8_t* out, std::int32_t* outLength) override
    {
        // libavcodec shows what it got of a cut JPEG; a camera frame that
        // lost its end is dropped instead.
        if (!jpeg || length <= 0 || !IsWholeJpeg(jpeg, static_cast<std::size_t>(length)))
            return false;
        return DecodeFrame(jpeg, length, out, outLength);
    }
};

}  // namespace

IWMV9Decoder* CreateWMV9Deocder()
{
    return new CWMV9Decoder;
}

IMpeg4Decoder* CreateMpeg4Decoder()
{
    return new CPlainDecoder<IMpeg4Decoder, kMpeg4>;
}

IH264Decoder* CreateH264Deocder()
{
    return new CPlainDecoder<IH264Decoder, kH264>;
}

IXvidDecoder* CreateXvidDecoder()
{
    return new CXvidDecoder;
}

IMJPGDecoder* CreateMJPGDecoder(std::int32_t width, std::int32_t height)
{
    auto* decoder = new CMJPGDecoder;
    if (!decoder->Open(width, height)) {
        decoder->Release();
        return nullptr;
    }
    return decoder;
}
