#pragma once
// H.264 frames of the video codec layer behind their video frame header, as
// a camera's encoder hands them to a video channel, and the check on the far
// side that they arrive in order and decode.
#include <cstdint>
#include <string>
#include <vector>

class IX264Encoder;
class IH264Decoder;

class CH264FrameSource {
public:
    static constexpr int kWidth = 320, kHeight = 240;

    CH264FrameSource();
    ~CH264FrameSource();
    CH264FrameSource(const CH264FrameSource&) = delete;
    CH264FrameSource& operator=(const CH264FrameSource&) = delete;

    bool IsOpen() const { return m_encoder != nullptr; }
    // The next frame of a moving gradient, a key frame when asked for (and
    // the first); empty when the encoder failed.
    std::string Next(bool keyFrame);

private:
    IX264Encoder* m_encoder = nullptr;
    std::uint16_t m_sequence = 0;
    std::vector<std::uint8_t> m_out;
};

class CH264FrameCheck {
public:
    CH264FrameCheck();
    ~CH264FrameCheck();
    CH264FrameCheck(const CH264FrameCheck&) = delete;
    CH264FrameCheck& operator=(const CH264FrameCheck&) = delete;

    // One received frame: false when it is not the next in sequence or does
    // not decode. Frames before the first H.264 key frame are passed over,
    // as a player waits for a key frame.
    bool Take(const std::uint8_t* frame, std::size_t length);
    std::uint64_t Decoded() const { return m_decoded; }
    std::uint64_t Errors() const { return m_errors; }

private:
    IH264Decoder* m_decoder = nullptr;
    bool m_any = false;
    std::uint16_t m_last = 0;
    std::vector<std::uint8_t> m_picture;
    std::uint64_t m_decoded = 0;
    std::uint64_t m_errors = 0;
};
