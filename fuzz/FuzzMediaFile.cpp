// Files to play come from users and peers: a damaged or hostile one must be
// refused or played to where it breaks, its undecodable packets and
// pictures skipped, with bounded memory and no fault. The file is
// demultiplexed, both branches decoded, the sound resampled and the
// pictures converted at their send size, as the player does, but on one
// thread and without waiting for the clock.
//
// Input: a media file (seeded by scripts/fuzz.sh with small files ffmpeg
// makes); an odd first byte opens it with the ASF demuxer, as a ".wmv"
// name would.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mediafile/FileDecoders.h"
#include "mediafile/MediaDemuxer.h"
#include "mediafile/PlaySize.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace {

// A file may hold more, but this many packets reach every parser.
constexpr int kMaxPackets = 3000;

void Drain(mediafile::CFileAudioDecoder& audio, std::vector<std::int16_t>& pcm)
{
    std::int64_t timestamp = 0;
    while (audio.Receive(pcm, timestamp) == mediafile::DecodeResult::Frame) {
    }
}

void Drain(mediafile::CFileVideoDecoder& video, std::vector<std::uint8_t>& rgb)
{
    std::int64_t timestamp = 0, duration = 0;
    while (video.Receive(timestamp, duration) == mediafile::DecodeResult::Frame)
        video.Convert(rgb);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    static const std::string path = "/tmp/fuzz_media_file." + std::to_string(getpid());
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return 0;
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }
    mediafile::CMediaDemuxer demuxer;
    if (!demuxer.Open(path, (data[0] & 1) != 0))
        return 0;
    mediafile::CFileAudioDecoder audio;
    mediafile::CFileVideoDecoder video;
    const bool hasAudio = demuxer.AudioStream() >= 0 && audio.Open(demuxer.Stream(demuxer.AudioStream()));
    bool hasVideo = demuxer.VideoStream() >= 0 && video.Open(demuxer.Stream(demuxer.VideoStream()), 1);
    if (hasVideo) {
        const mediafile::PlaySize send = mediafile::FitPlaySize(video.SourceWidth(), video.SourceHeight());
        hasVideo = send.width > 0;
        if (hasVideo)
            video.SetOutputSize(send.width, send.height);
    }
    std::vector<std::int16_t> pcm;
    std::vector<std::uint8_t> rgb;
    AVPacket* packet = av_packet_alloc();
    for (int n = 0; packet && n < kMaxPackets; ++n) {
        const int result = demuxer.Read(packet);
        if (result == AVERROR(EAGAIN))
            continue;
        if (result < 0)
            break;
        if (hasAudio && packet->stream_index == demuxer.AudioStream()) {
            audio.Send(packet);
            Drain(audio, pcm);
        } else if (hasVideo && packet->stream_index == demuxer.VideoStream()) {
            video.Send(packet);
            Drain(video, rgb);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (hasAudio) {
        audio.Send(nullptr);
        Drain(audio, pcm);
    }
    if (hasVideo) {
        video.Send(nullptr);
        Drain(video, rgb);
    }
    // A seek into what is left, as the owner's slider does.
    demuxer.Seek(demuxer.DurationUs() / 2);
    return 0;
}
