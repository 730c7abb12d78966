// The ffmpeg command line as the outside peer: it reads what our encoders
// write, and our decoders read what it writes.
#include <gtest/gtest.h>

#include <cstdio>

#include "TestPictures.h"
#include "VideoCoders.h"
#include "codectest/SignalMeasures.h"
#include "codectest/CodecPeer.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace videotest;
using codectest::Bytes;

namespace {

// Only the call made while this constant is initialised matters; nothing reads the value, hence
// maybe_unused.
[[maybe_unused]] const bool kQuiet = codectest::QuietFFmpegLog();

// One row serves both directions: format names the file extension, the stream type given to
// ffprobe and the one ffmpeg writes and reads back, so the tests stay in step for a codec.
struct PeerRow {
    Codec codec;
    const char* format;     // raw elementary stream format of ffmpeg
    const char* probeName;  // codec name ffprobe reports
    AVCodecID parser;
    std::vector<std::string> encodeArgs;  // the layer's settings, as ffmpeg options
};

const std::vector<PeerRow>& PeerRows()
{
    // Mpeg4 and Xvid are both MPEG-4 Part 2, so they share stream format, probe name and parser
    // and differ only in the ffmpeg encoder. The "-bf 0" in each row rules out B-frames, so coded
    // order equals display order; the decoding test needs that to compare frame i with picture i.
    static const std::vector<PeerRow> rows = {
        {Codec::H264, "h264", "h264", AV_CODEC_ID_H264,
         {"-c:v", "libx264", "-preset", "veryfast", "-tune", "zerolatency", "-crf", "26", "-g", "100",
          "-keyint_min", "5", "-bf", "0", "-forced-idr", "1"}},
        {Codec::Mpeg4, "m4v", "mpeg4", AV_CODEC_ID_MPEG4,
         {"-c:v", "mpeg4", "-qscale:v", "8", "-g", "100", "-keyint_min", "5", "-bf", "0"}},
        {Codec::Xvid, "m4v", "mpeg4", AV_CODEC_ID_MPEG4,
         {"-c:v", "libxvid", "-qscale:v", "8", "-g", "100", "-bf", "0"}},
    };
    return rows;
}

// A stream file cut into frames by libavcodec's parser, as a demuxer would.
std::vector<Bytes> SplitFrames(const Bytes& stream, AVCodecID codec)
{
    std::vector<Bytes> frames;
    AVCodecParserContext* parser = av_parser_init(codec);
    const AVCodec* decoder = avcodec_find_decoder(codec);
    AVCodecContext* ctx = avcodec_alloc_context3(decoder);
    if (!parser || !ctx)
        return frames;
    // libavcodec may read a little past the end of its input, so the copy carries zeroed padding.
    // left still counts the real bytes only, and the padding is never parsed as stream data.
    Bytes padded(stream);
    padded.resize(stream.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    const std::uint8_t* at = padded.data();
    int left = static_cast<int>(stream.size());
    for (;;) {
        std::uint8_t* frame = nullptr;
        int frameSize = 0;
        // The parser knows a frame is complete only when it meets the start of the next one. A
        // call can therefore consume input and return no frame, and used may be less than left.
        const int used = av_parser_parse2(parser, ctx, &frame, &frameSize, at, left, AV_NOPTS_VALUE,
                                          AV_NOPTS_VALUE, 0);
        if (frameSize > 0)
            frames.emplace_back(frame, frame + frameSize);
        // Once left is 0, the same call flushes the parser, which is how the last frame comes out.
        // Stopping at left == 0 alone would lose it, so the loop also waits for a call that yields
        // nothing.
        if (left == 0 && frameSize == 0)
            break;
        at += used;
        left -= used;
    }
    av_parser_close(parser);
    avcodec_free_context(&ctx);
    return frames;
}

}  // namespace

class VideoPeer : public PictureFixture {};

TEST_F(VideoPeer, FFprobeReadsOurStreams)
{
    for (const auto& [w, h] : {std::pair{352, 288}, std::pair{640, 480}}) {
        const auto& pictures = Pictures(w, h);
        ASSERT_EQ(pictures.size(), static_cast<std::size_t>(kFrames));
        for (const PeerRow& row : PeerRows()) {
            SCOPED_TRACE(testing::Message() << Name(row.codec) << " " << w << "x" << h);
            Encoder encoder(row.codec, w, h);
            ASSERT_TRUE(encoder.IsOpen());
            std::vector<Bytes> frames;
            std::vector<bool> keys;
            for (int i = 0; i < kFrames; ++i) {
                // key goes in as a request and comes back telling whether the frame really is a
                // key frame. Frames 17 and 41 are requested; key frames the encoder makes unasked
                // are recorded as well and must match what ffprobe finds.
                bool key = i == 17 || i == 41;
                Bytes frame;
                ASSERT_TRUE(encoder.Encode(pictures[i], frame, key));
                frames.push_back(frame);
                keys.push_back(key);
            }
            // Codec name and width are part of the file name, because two codecs share the m4v
            // extension and each is run at two sizes.
            const std::string file = File(std::string("ours-") + Name(row.codec) + "-" + std::to_string(w) + "." +
                                          row.format);
            ASSERT_TRUE(codectest::WriteFile(file, frames));
            // A raw elementary stream has no container to identify it, so the format is passed
            // along.
            const codectest::ProbedStream probed = codectest::Probe(file, row.format);
            EXPECT_EQ(probed.codec, row.probeName);
            EXPECT_EQ(probed.width, w);
            EXPECT_EQ(probed.height, h);
            // A fatal check, since the loop below indexes both lists with the same i.
            ASSERT_EQ(probed.frames.size(), frames.size());
            for (std::size_t i = 0; i < frames.size(); ++i) {
                EXPECT_EQ(probed.frames[i].key, keys[i]) << "frame " << i;
                EXPECT_EQ(probed.frames[i].width, w);
            }
        }
    }
}

TEST_F(VideoPeer, OurDecodersReadFFmpegStreams)
{
    const int w = 352, h = 288;
    const auto& pictures = Pictures(w, h);
    ASSERT_EQ(pictures.size(), static_cast<std::size_t>(kFrames));
    // The file is bare I420 pictures without a header, 352 * 288 * 3 / 2 = 152064 bytes each.
    // ffmpeg has to be told pixel format, size and rate on its command line.
    const std::string raw = File("peer-input.yuv");
    ASSERT_TRUE(codectest::WriteFile(raw, pictures));
    for (const PeerRow& row : PeerRows()) {
        SCOPED_TRACE(Name(row.codec));
        const std::string file = File(std::string("theirs-") + Name(row.codec) + "." + row.format);
        std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "yuv420p",
                                         "-s", "352x288", "-r", "15", "-i", raw};
        // ffmpeg applies options to the file that follows them: those before -i describe the raw
        // input, so the encoder settings must come after it and before the output name.
        argv.insert(argv.end(), row.encodeArgs.begin(), row.encodeArgs.end());
        argv.insert(argv.end(), {"-f", row.format, file});
        const codectest::RunResult encoded = codectest::Run(argv);
        ASSERT_EQ(encoded.exitCode, 0) << encoded.err;

        // Encoding is lossy, so the source pictures cannot serve for an exact comparison. ffmpeg's
        // own decoding of the same file is the reference, and our decoder must match it byte for
        // byte.
        const std::vector<Bytes> theirPictures = codectest::DecodeToI420(file, w, h, {"-f", row.format});
        const std::vector<Bytes> frames = SplitFrames(codectest::ReadFile(file), row.parser);
        ASSERT_EQ(theirPictures.size(), static_cast<std::size_t>(kFrames));
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames));
        Decoder decoder(row.codec, w, h);
        ASSERT_TRUE(decoder.IsOpen());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            Bytes picture;
            ASSERT_TRUE(decoder.Decode(frames[i], picture)) << "frame " << i;
            EXPECT_EQ(picture, theirPictures[i]) << "frame " << i;
        }
    }
}

TEST_F(VideoPeer, JpegsFromFFmpeg)
{
    const int w = 352, h = 288;
    const auto& pictures = Pictures(w, h);
    ASSERT_FALSE(pictures.empty());
    const std::string raw = File("jpeg-input.yuv");
    ASSERT_TRUE(codectest::WriteFile(raw, pictures[7]));
    IMJPGDecoder* decoder = CreateMJPGDecoder(w, h);
    ASSERT_NE(decoder, nullptr);
    // The layouts differ in chroma resolution, and gray has no chroma at all, yet the decoder must
    // deliver I420 of the same length for each.
    for (const char* layout : {"yuvj420p", "yuvj422p", "yuvj444p", "gray"}) {
        SCOPED_TRACE(layout);
        const std::string jpeg = File(std::string("picture-") + layout + ".jpg");
        const codectest::RunResult made =
            codectest::Run({"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "352x288",
                            "-i", raw, "-pix_fmt", layout, "-q:v", "2", "-frames:v", "1", jpeg});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const std::vector<Bytes> reference = codectest::DecodeToI420(jpeg, w, h);
        ASSERT_EQ(reference.size(), 1u);
        const Bytes bytes = codectest::ReadFile(jpeg);

        // Sixteen bytes of 0xEE follow the room for the picture. The first of them is checked
        // after decoding, so a write running on past byte 152064 shows up.
        Bytes picture(static_cast<std::size_t>(w * h * 3 / 2) + 16, 0xEE);
        std::int32_t outLength = w * h * 3 / 2;
        ASSERT_TRUE(decoder->Decode(bytes.data(), static_cast<std::int32_t>(bytes.size()), picture.data(), &outLength));
        EXPECT_EQ(outLength, w * h * 3 / 2);
        EXPECT_EQ(picture[static_cast<std::size_t>(outLength)], 0xEE);
        picture.resize(static_cast<std::size_t>(outLength));
        // JPEG decoders may round differently, so closeness is asked for and not equality. With an
        // 8-bit peak of 255, 40 dB means a mean squared error of about 6.5 (65025 / 10000).
        const double psnr = codectest::Psnr(picture, reference[0]);
        EXPECT_GE(psnr, 40.0);
        std::printf("JPEG %s: PSNR %.1f dB against ffmpeg's I420\n", layout, psnr);

        // Cut anywhere before its end-of-image marker, a JPEG gives nothing.
        const std::size_t cuts[] = {bytes.size() - 1, bytes.size() - 2, bytes.size() / 2, 300, 3};
        // One byte less splits the two-byte end marker FF D9, two bytes less removes it, and 3
        // bytes leave little more than the start marker. Besides failing, the decoder must leave
        // the output as it was, which the 0xEE fill proves.
        for (std::size_t cut : cuts) {
            Bytes out(static_cast<std::size_t>(w * h * 3 / 2), 0xEE);
            std::int32_t n = static_cast<std::int32_t>(out.size());
            EXPECT_FALSE(decoder->Decode(bytes.data(), static_cast<std::int32_t>(cut), out.data(), &n)) << cut;
            EXPECT_EQ(out, Bytes(out.size(), 0xEE)) << cut;
        }
        // Padding after the end is what some cameras send.
        Bytes padded = bytes;
        padded.resize(bytes.size() + 64, 0);
        // Set again before the call, since the decoder takes the length by pointer and the failed
        // calls used a variable of their own.
        outLength = w * h * 3 / 2;
        EXPECT_TRUE(
            decoder->Decode(padded.data(), static_cast<std::int32_t>(padded.size()), picture.data(), &outLength));
    }

    // A JPEG of another size than the decoder's is refused.
    IMJPGDecoder* small = CreateMJPGDecoder(176, 144);
    ASSERT_NE(small, nullptr);
    // This reads the file the first pass of the loop wrote. The output buffer has room for the
    // full 352x288 picture, so the refusal cannot come from a lack of space.
    const Bytes bytes = codectest::ReadFile(File("picture-yuvj420p.jpg"));
    Bytes out(static_cast<std::size_t>(w * h * 3 / 2), 0xEE);
    std::int32_t n = static_cast<std::int32_t>(out.size());
    EXPECT_FALSE(small->Decode(bytes.data(), static_cast<std::int32_t>(bytes.size()), out.data(), &n));
    EXPECT_EQ(out, Bytes(out.size(), 0xEE));
    small->Release();
    decoder->Release();
}
