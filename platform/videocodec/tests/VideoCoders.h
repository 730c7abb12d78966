/*
 * Turns a Codec value into a working coder. The constructor picks the factory, opens the object
 * and records the outcome for IsOpen instead of throwing, so tests can check refusals too. Later
 * calls switch on the stored codec to reach the one interface pointer that was set; the others
 * stay null. The raw Encode and Decode pass pointers straight through for tests of bad arguments,
 * while the overloads on Bytes size the buffers and trim them to what was written. The destructor
 * gives the object back through Release.
 */
#pragma once
// The three encoder and decoder pairs of the library behind one face, so
// that a test runs as a table over them.
#include <cstdint>
#include <string>
#include <vector>

#include "videocodec/VideoCodec.h"

namespace videotest {

using Bytes = std::vector<std::uint8_t>;

enum class Codec { H264, Mpeg4, Xvid };

inline const char* Name(Codec c)
{
    switch (c) {
    case Codec::H264:
        return "H.264";
    case Codec::Mpeg4:
        return "MPEG-4";
    case Codec::Xvid:
        return "Xvid";
    }
    // Reached only for a value outside the enum, as every enumerator returns above.
    return "?";
}

// Loops over this table decide what is tested: a new codec needs an entry here as well as a case
// in each switch.
constexpr Codec kCodecs[] = {Codec::H264, Codec::Mpeg4, Codec::Xvid};

// Opened with the settings the video library passes.
class Encoder {
public:
    Encoder(Codec codec, int width, int height) : m_codec(codec)
    {
        switch (codec) {
        case Codec::H264:
            m_x264 = CreateX264Encoder();
            // Maximum key interval 100, minimum 5, rate factor 26. The null test comes first, so a
            // factory that returns nothing just leaves m_open false.
            m_open = m_x264 && m_x264->Open(width, height, 100, 5, 26);
            break;
        case Codec::Mpeg4:
            m_mpeg4 = CreateMpeg4Encoder();
            m_open = m_mpeg4 && m_mpeg4->Open(width, height, 100, 5, 8);
            break;
        case Codec::Xvid:
            m_xvid = CreateXvidEncoder();
            m_open = m_xvid && m_xvid->Open(width, height, 8);
            break;
        }
    }
    ~Encoder()
    {
        // Release depends on the pointer, not on m_open, because an object whose Open failed still
        // has to be freed.
        if (m_x264)
            m_x264->Release();
        if (m_mpeg4) {
            m_mpeg4->Close();
            m_mpeg4->Release();
        }
        if (m_xvid)
            m_xvid->Release();
    }
    // Copying would leave two owners releasing the same object.
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    bool IsOpen() const { return m_open; }

    // The raw slot call.
    bool Encode(const std::uint8_t* picture, std::int32_t* length, std::uint8_t* out, std::int32_t* outLength,
                bool* key)
    {
        // The pointer is not tested, so the factory must have returned an object; a failed Open
        // does not stop the call.
        switch (m_codec) {
        case Codec::H264:
            return m_x264->Encode(picture, length, out, outLength, key);
        case Codec::Mpeg4:
            return m_mpeg4->Encode(picture, length, out, outLength, key);
        case Codec::Xvid:
            return m_xvid->Encode(picture, length, out, outLength, key);
        }
        return false;
    }

    // Encodes a picture into out; key orders a key frame and tells whether
    // one came out.
    bool Encode(const Bytes& picture, Bytes& out, bool& key)
    {
        std::int32_t length = static_cast<std::int32_t>(picture.size());
        // Offers 1 MiB, which is cut to the frame's size after success. On failure out keeps the
        // full length, so its size then says nothing.
        out.assign(1 << 20, 0);
        std::int32_t outLength = static_cast<std::int32_t>(out.size());
        if (!Encode(picture.data(), &length, out.data(), &outLength, &key))
            return false;
        out.resize(static_cast<std::size_t>(outLength));
        return true;
    }

private:
    Codec m_codec;
    IX264Encoder* m_x264 = nullptr;
    IMpeg4Encoder* m_mpeg4 = nullptr;
    IXvidEncoder* m_xvid = nullptr;
    bool m_open = false;
};

class Decoder {
public:
    Decoder(Codec codec, int width, int height) : m_codec(codec)
    {
        switch (codec) {
        case Codec::H264:
            m_h264 = CreateH264Deocder();
            m_open = m_h264 && m_h264->Open(width, height);
            break;
        case Codec::Mpeg4:
            m_mpeg4 = CreateMpeg4Decoder();
            m_open = m_mpeg4 && m_mpeg4->Open(width, height);
            break;
        case Codec::Xvid:
            m_xvid = CreateXvidDecoder();
            m_open = m_xvid && m_xvid->Open(width, height);
            break;
        }
    }
    ~Decoder()
    {
        if (m_h264) {
            m_h264->Close();
            m_h264->Release();
        }
        if (m_mpeg4) {
            m_mpeg4->Close();
            m_mpeg4->Release();
        }
        if (m_xvid)
            m_xvid->Release();
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    bool IsOpen() const { return m_open; }

    bool Decode(const std::uint8_t* frame, std::int32_t length, std::uint8_t* out, std::int32_t* outLength)
    {
        switch (m_codec) {
        case Codec::H264:
            // The address is that of this function's own copy, so a slot that changes the length
            // does not affect the caller.
            return m_h264->Decode(frame, &length, out, outLength);
        case Codec::Mpeg4:
            return m_mpeg4->Decode(frame, &length, out, outLength);
        case Codec::Xvid:
            return m_xvid->Decode(frame, length, out, outLength);
        }
        return false;
    }

    // Decodes a frame into picture (resized to what was written).
    bool Decode(const Bytes& frame, Bytes& picture)
    {
        // Offers 4 MiB; a 640 x 480 picture takes 460800 bytes of it. As in the encoder, the
        // vector is trimmed only on success.
        picture.assign(1 << 22, 0);
        std::int32_t outLength = static_cast<std::int32_t>(picture.size());
        if (!Decode(frame.data(), static_cast<std::int32_t>(frame.size()), picture.data(), &outLength))
            return false;
        picture.resize(static_cast<std::size_t>(outLength));
        return true;
    }

private:
    Codec m_codec;
    IH264Decoder* m_h264 = nullptr;
    IMpeg4Decoder* m_mpeg4 = nullptr;
    IXvidDecoder* m_xvid = nullptr;
    bool m_open = false;
};

}  // namespace videotest
