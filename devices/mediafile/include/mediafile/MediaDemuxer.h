#pragma once
// A media file opened for playing: libavformat's demultiplexer, the best
// audio and the best video stream, packets in file order, seeking. Times
// are microseconds from the file's start.
//
// Threads: one at a time (the player parks its threads around a seek).
#include <cstdint>
#include <string>

struct AVFormatContext;
struct AVPacket;
struct AVStream;

namespace mediafile {

constexpr std::int64_t kNoTime = INT64_MIN;

// Whether a path is opened with the ASF demuxer rather than probed: its
// first 260 characters, lower-cased, contain ".asf", ".wma" or ".wmv".
bool IsAsfPath(const std::wstring& path);

class CMediaDemuxer {
public:
    CMediaDemuxer() = default;
    ~CMediaDemuxer() { Close(); }
    CMediaDemuxer(const CMediaDemuxer&) = delete;
    CMediaDemuxer& operator=(const CMediaDemuxer&) = delete;

    // The file at path (the file system's UTF-8 form), with the ASF demuxer
    // or probed; false when it cannot be opened or read.
    bool Open(const std::string& path, bool asf);
    void Close();

    // The chosen streams, -1 for none.
    int AudioStream() const { return m_audio; }
    int VideoStream() const { return m_video; }
    AVStream* Stream(int index) const;
    // The stream is not read any more (a branch that is not played).
    void Discard(int index);
    // 0 when the file does not say.
    std::int64_t DurationUs() const { return m_durationUs; }
    // A time stamp (or a duration, with fromStart false) of the audio or the
    // video stream in microseconds from the start; kNoTime for none. Reads
    // only what Open kept, so that any thread may ask while another reads
    // packets.
    std::int64_t ToUs(std::int64_t timestamp, int stream, bool fromStart = true) const;

    // The next packet into packet: 0, AVERROR_EOF at the end (or any error
    // the file cannot be read past), AVERROR(EAGAIN) to try again.
    int Read(AVPacket* packet);
    // To the last key frame at or before us; false when the file cannot
    // seek.
    bool Seek(std::int64_t us);

private:
    AVFormatContext* m_format = nullptr;
    int m_audio = -1;
    int m_video = -1;
    struct TimeBase {
        int num = 0;
        int den = 1;
    };
    TimeBase m_audioBase;
    TimeBase m_videoBase;
    std::int64_t m_startUs = 0;
    std::int64_t m_durationUs = 0;
};

}  // namespace mediafile
