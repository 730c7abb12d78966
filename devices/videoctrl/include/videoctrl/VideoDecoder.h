#pragma once
// CVideoDecoder: the decoder of the codec a stream runs in, opened for the
// size its key frame announced. Codec 4 (the capture card's stream) goes to
// a card stream player, which gives its YV12 pictures later, on its own
// thread, to the picture sink.
//
// Threads: the receiving thread of its player; the sink on the card
// player's decoding thread.
#include <cstdint>
#include <functional>
#include <vector>

#include "interfaces/VideoTypes.h"
#include "videoctrl/HikStreamPlayer.h"

class IWMV9Decoder;
class IMpeg4Decoder;
class IH264Decoder;
class IXvidDecoder;

namespace videoctrl {

class CVideoDecoder final : public IStreamPictureOwner {
public:
    // A card stream picture (YV12) of width x height.
    using PictureSink = std::function<void(const std::uint8_t* picture, std::uint32_t size, int width, int height)>;

    CVideoDecoder() = default;
    ~CVideoDecoder() { Close(); }
    CVideoDecoder(const CVideoDecoder&) = delete;
    CVideoDecoder& operator=(const CVideoDecoder&) = delete;

    // Closes the decoder in use and opens one for codec at that size.
    bool Open(int codec, int width, int height);
    void Close();
    // Whether a decoder for this format is open.
    bool Matches(int codec, int width, int height) const;
    // Decodes one picture; on success the I420 output of width x height.
    // A card stream's picture goes to its player: false, its pictures come
    // to the sink.
    bool Decode(const std::uint8_t* picture, std::uint32_t length);
    // Set before the first Open.
    void SetPictureSink(PictureSink sink) { m_sink = std::move(sink); }

    const std::uint8_t* Output() const { return m_output.data(); }
    std::uint32_t OutputLength() const { return m_outputLength; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    void OnPicture(const std::uint8_t* picture, std::uint32_t size, int width, int height) override;

    IWMV9Decoder* m_wmv9 = nullptr;
    IMpeg4Decoder* m_mpeg4 = nullptr;
    IH264Decoder* m_h264 = nullptr;
    IXvidDecoder* m_xvid = nullptr;
    CHikStreamPlayer* m_card = nullptr;
    PictureSink m_sink;
    int m_codec = VIDEO_CODEC_NONE;
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_output;
    std::uint32_t m_outputLength = 0;
};

}  // namespace videoctrl
