#pragma once
// The decoders of a file's two streams. Sound comes out as 16000 Hz mono
// 16-bit blocks, each decoded frame one block (libswresample); pictures as
// RGB32 of the send size, rows bottom-up (libswscale), whatever size and
// format the stream changes to on the way. Packets and pictures that do not
// decode are skipped.
//
// Threads: each decoder belongs to one thread at a time (its branch's,
// or the owner's while the branch is parked for a seek).
#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;
struct SwsContext;

namespace mediafile {

enum class DecodeResult {
    Frame,      // one came out
    NeedInput,  // send the next packet
    Drained,    // the end was sent and everything has come out
};

// The codec context of a stream, opened; null when the stream has no
// decoder here or it does not open. threads: 0 for as many as suit.
AVCodecContext* OpenStreamDecoder(const AVStream* stream, int threads);

class CFileAudioDecoder {
public:
    CFileAudioDecoder() = default;
    ~CFileAudioDecoder() { Close(); }
    CFileAudioDecoder(const CFileAudioDecoder&) = delete;
    CFileAudioDecoder& operator=(const CFileAudioDecoder&) = delete;

    bool Open(const AVStream* stream);
    void Close();
    // One packet of the stream; null once at the end, so that the last
    // frames come out.
    void Send(const AVPacket* packet);
    // The next frame converted into out (replacing what it held), and its
    // time stamp in stream units (AV_NOPTS_VALUE when it has none).
    DecodeResult Receive(std::vector<std::int16_t>& out, std::int64_t& timestamp);
    // Forgets what is under way (a seek).
    void Flush();

private:
    bool Convert(const AVFrame* frame, std::vector<std::int16_t>& out);

    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    SwrContext* m_swr = nullptr;
    // The input the resampler was set up for.
    int m_inFormat = -1;
    int m_inRate = 0;
    std::uint64_t m_inLayoutHash = 0;
    bool m_flushed = false;
};

class CFileVideoDecoder {
public:
    CFileVideoDecoder() = default;
    ~CFileVideoDecoder() { Close(); }
    CFileVideoDecoder(const CFileVideoDecoder&) = delete;
    CFileVideoDecoder& operator=(const CFileVideoDecoder&) = delete;

    bool Open(const AVStream* stream, int threads = 0);
    void Close();
    // The stream's picture size as its header gives it (0 when unknown).
    int SourceWidth() const;
    int SourceHeight() const;
    // Pictures come out at width x height.
    void SetOutputSize(int width, int height);
    void Send(const AVPacket* packet);
    // The next picture; its time stamp and how long it stands, in stream
    // units (AV_NOPTS_VALUE / 0 when unknown).
    DecodeResult Receive(std::int64_t& timestamp, std::int64_t& duration);
    // The picture Receive gave, as RGB32 into out (width x height x 4).
    bool Convert(std::vector<std::uint8_t>& out);
    void Flush();

private:
    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    SwsContext* m_sws = nullptr;
    int m_width = 0;
    int m_height = 0;
    std::int64_t m_frameDuration = 0;
};

}  // namespace mediafile
