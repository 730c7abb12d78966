#pragma once
// CMediaFilePlayer: a file played in real time by threads of its own. The
// demultiplexer thread reads packets into two bounded queues; the audio
// thread decodes and converts the sound and hands each block to the owner
// and then to the output ring; the video thread decodes each picture,
// converts it to RGB32 and hands it to the owner when the media clock
// reaches its time stamp. The clock follows the sound heard when there is
// sound, the base clock otherwise.
//
// Seeking parks the three threads at a safe point, moves the file and its
// decoders and lets them go on; closing stops them for good. Paused or
// stopped, nothing is handed on, except the one picture at a new position
// after a seek, so that the owner sees where the file stands.
//
// Threads: Open, the attaching, Start, Close, the play state, Seek and the
// gains on the owner's thread; the sinks run on the audio thread (block),
// the video thread (picture) and, for the end, whichever thread sees it (a
// streaming thread or the output's); restart on the owner's thread inside
// Seek, while the streaming threads are parked.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mediafile/AudioOutput.h"
#include "mediafile/FileDecoders.h"
#include "mediafile/MediaDemuxer.h"
#include "mediafile/MediaVolume.h"
#include "mediafile/PacketQueue.h"
#include "mediafile/PlaybackClock.h"
#include "mediafile/PlayoutRing.h"

namespace mediafile {

enum class PlayState { Stopped, Paused, Running };

struct PlayerSinks {
    // 16000 Hz mono samples, before they are queued for the output.
    std::function<void(const std::int16_t* pcm, int samples)> audioBlock;
    // RGB32 of the attached size, rows bottom-up, at its presentation.
    std::function<void(const std::uint8_t* rgb32, std::uint32_t length, std::int64_t ptsUs)> picture;
    // A seek happened: the time stamps start again.
    std::function<void()> restart;
    // Everything has played (once until the next seek).
    std::function<void()> end;
};

class CMediaFilePlayer {
public:
    // The sound the output ring holds ahead of what is heard.
    static constexpr std::int64_t kRingSamples = kOutputRate / 5;
    // Packets queued: each queue stops the reading at this many (once both
    // have them), both together at these totals.
    static constexpr std::size_t kEnoughPackets = 64;
    static constexpr std::size_t kMaxQueuedPackets = 4096;
    static constexpr std::size_t kMaxQueuedBytes = 16 * 1024 * 1024;

    CMediaFilePlayer() = default;
    ~CMediaFilePlayer() { Close(); }
    CMediaFilePlayer(const CMediaFilePlayer&) = delete;
    CMediaFilePlayer& operator=(const CMediaFilePlayer&) = delete;

    // The file at path with the best audio and video streams whose decoders
    // open; false when it cannot be opened or has neither. videoThreads:
    // the picture decoder's threads (0: as many as suit).
    bool Open(const std::wstring& path, int videoThreads = 0);
    bool HasAudioStream() const { return m_audioIndex >= 0; }
    bool HasVideoStream() const { return m_videoIndex >= 0; }
    int SourceWidth() const { return m_videoDecoder.SourceWidth(); }
    int SourceHeight() const { return m_videoDecoder.SourceHeight(); }

    // The sound plays through an output of factory; false when there is
    // none (the sound is then not played at all).
    bool AttachAudio(const MediaAudioOutputFactory& factory);
    // Pictures come out at width x height.
    void AttachVideo(int width, int height);

    // Starts the threads, running from the file's start; the branches not
    // attached are dropped.
    void Start(PlayerSinks sinks);
    // Stops the threads and the output and frees everything; no sink runs
    // after it returns.
    void Close();

    void Run();
    void Pause();
    void Stop();
    PlayState State() const;
    // Moves to us (0 .. the duration). Paused, or stopped with refresh, the
    // picture there is handed on at once.
    void Seek(std::int64_t us, bool refresh);
    std::int64_t DurationUs() const { return m_demuxer.DurationUs(); }
    // The file time heard and seen, within 0 .. the duration (the duration
    // once the end has played).
    std::int64_t PositionUs() const;
    bool AtEnd() const;
    void SetGains(ChannelGains gains);

private:
    // Pause and Stop: the state, once no sink runs.
    void Hold(PlayState state);
    void DemuxLoop();
    void AudioLoop();
    void VideoLoop();
    // Parks the calling streaming thread while a seek is under way; true
    // when it was parked (what it held is stale). Lock held.
    bool ParkPoint(std::unique_lock<std::mutex>& lock);
    bool QueuesFull() const;
    // Lock held: the block of decoded samples at its place in the file, cut
    // where it lies before the position the playing started from; false
    // when nothing of it is left.
    bool PlaceAudio(const std::vector<std::int16_t>& decoded, std::int64_t timestamp, std::vector<std::int16_t>& block,
                    std::int64_t& start);
    // Output thread.
    void Fill(std::int16_t* stereo, int frames);
    // Lock held: reports the end once both branches are done.
    void CheckEnd();

    CMediaDemuxer m_demuxer;
    CFileAudioDecoder m_audioDecoder;
    CFileVideoDecoder m_videoDecoder;
    int m_audioIndex = -1;
    int m_videoIndex = -1;
    std::unique_ptr<IMediaAudioOutput> m_output;
    std::int64_t m_latencyUs = 0;
    bool m_videoAttached = false;
    PlayerSinks m_sinks;
    std::vector<std::thread> m_threads;

    mutable std::mutex m_lock;
    std::condition_variable_any m_wake;
    // Under m_lock.
    bool m_started = false;
    bool m_quit = false;
    bool m_parkRequest = false;
    std::size_t m_parked = 0;
    // Sinks running on the streaming threads.
    int m_delivering = 0;
    PlayState m_state = PlayState::Stopped;
    CPacketQueue m_audioQueue;
    CPacketQueue m_videoQueue;
    bool m_eof = false;
    bool m_audioDone = false;
    bool m_audioPlayedOut = false;
    bool m_videoDone = false;
    bool m_endReported = false;
    bool m_atEnd = false;
    bool m_preroll = false;
    CPlayoutRing m_ring;
    CPlaybackClock m_clock;
    ChannelGains m_gains;
    // Where the playing started from (0 or the last seek's target), and when.
    std::int64_t m_segmentUs = 0;
    std::uint32_t m_segmentMs = 0;
    // The file time of the next decoded sample (samples), of the next
    // picture (µs).
    std::int64_t m_audioNext = kNoTime;
    std::int64_t m_videoNext = 0;
};

}  // namespace mediafile
