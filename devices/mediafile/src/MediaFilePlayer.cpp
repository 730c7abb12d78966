/*
 * Plays one file with up to three streaming threads: DemuxLoop fills the packet queues, while
 * AudioLoop and VideoLoop decode them and call the sinks. The audio output pulls sound from m_ring
 * through Fill, which sets m_clock, and pictures wait for that clock. The calls go Open,
 * AttachAudio and AttachVideo, Start, then Run, Pause, Stop and Seek, and at last Close. Shared
 * state is guarded by m_lock and changes are announced through m_wake; the lock is let go for file
 * reading, decoding and delivery. A seek first parks the streaming threads.
 */
#include "mediafile/MediaFilePlayer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "base/Clock.h"
#include "base/ClockWait.h"
#include "base/TextConv.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/error.h>
}

namespace mediafile {

namespace {

// The output waits this long for the first block after a start or a seek
// before its position (and the pictures' clock) moves on without it.
constexpr std::uint32_t kPrimeWaitMs = 1000;
// The longest a picture waits between two looks at the clock, which the
// output moves in steps.
constexpr std::int64_t kMaxPresentWaitMs = 20;

// Rounds towards zero, as does SamplesToUs, so a round trip can lose a little.
std::int64_t UsToSamples(std::int64_t us)
{
    return us * kOutputRate / 1000000;
}

std::int64_t SamplesToUs(std::int64_t samples)
{
    return samples * 1000000 / kOutputRate;
}

}  // namespace

bool CMediaFilePlayer::Open(const std::wstring& path, int videoThreads)
{
    Close();
    if (!m_demuxer.Open(WCS2UTF8(path), IsAsfPath(path)))
        return false;
    m_audioIndex = m_demuxer.AudioStream();
    m_videoIndex = m_demuxer.VideoStream();
    // A stream without a working decoder is given up and the file plays with the other one; the
    // open fails when neither is left.
    if (m_audioIndex >= 0 && !m_audioDecoder.Open(m_demuxer.Stream(m_audioIndex))) {
        m_demuxer.Discard(m_audioIndex);
        m_audioIndex = -1;
    }
    if (m_videoIndex >= 0 && !m_videoDecoder.Open(m_demuxer.Stream(m_videoIndex), videoThreads)) {
        m_demuxer.Discard(m_videoIndex);
        m_videoIndex = -1;
    }
    if (m_audioIndex < 0 && m_videoIndex < 0) {
        Close();
        return false;
    }
    return true;
}

bool CMediaFilePlayer::AttachAudio(const MediaAudioOutputFactory& factory)
{
    if (m_audioIndex < 0 || m_started || !factory)
        return false;
    // The output may pull before Start; Fill answers with silence until m_started is set.
    m_output = factory([this](std::int16_t* stereo, int frames) { Fill(stereo, frames); });
    if (!m_output)
        return false;
    // Read once here, so Fill need not call the output; a negative latency counts as none.
    m_latencyUs = std::max<std::int64_t>(0, m_output->LatencyUs());
    return true;
}

void CMediaFilePlayer::AttachVideo(int width, int height)
{
    if (m_videoIndex < 0 || m_started)
        return;
    m_videoDecoder.SetOutputSize(width, height);
    m_videoAttached = true;
}

void CMediaFilePlayer::Start(PlayerSinks sinks)
{
    if (m_started || (m_audioIndex < 0 && m_videoIndex < 0))
        return;
    // A branch without an output must go before the threads start. Otherwise its packets would
    // pile up with no thread to take them, and CheckEnd would wait for a branch that cannot
    // finish.
    if (!m_output && m_audioIndex >= 0) {
        m_audioDecoder.Close();
        m_demuxer.Discard(m_audioIndex);
        m_audioIndex = -1;
    }
    if (!m_videoAttached && m_videoIndex >= 0) {
        m_videoDecoder.Close();
        m_demuxer.Discard(m_videoIndex);
        m_videoIndex = -1;
    }
    m_sinks = std::move(sinks);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_started = true;
        m_quit = false;
        m_state = PlayState::Running;
        m_segmentUs = 0;
        // Starts the period that Fill allows for the first block to arrive.
        m_segmentMs = GetTimestamp();
        m_videoLastUs = 0;
        m_ring.Clear(0);
        m_clock.Set(0);
        m_clock.Run();
    }
    // One thread for the file and one for each remaining branch. Seek waits until as many threads
    // are parked as m_threads holds, so a thread added here must call ParkPoint too.
    m_threads.emplace_back([this] { DemuxLoop(); });
    if (m_audioIndex >= 0)
        m_threads.emplace_back([this] { AudioLoop(); });
    if (m_videoIndex >= 0)
        m_threads.emplace_back([this] { VideoLoop(); });
}

void CMediaFilePlayer::Close()
{
    {
        // Set under the lock, so that no thread can test m_quit and then fall asleep past the
        // notification.
        std::lock_guard<std::mutex> lock(m_lock);
        m_quit = true;
        m_wake.notify_all();
    }
    // The lock must be free here: each loop needs it to see m_quit and leave. For the same reason
    // Close must not be called from a sink that runs on one of these threads.
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    // After the threads: the output's pulls take the lock, nothing else.
    m_output.reset();
    m_audioDecoder.Close();
    m_videoDecoder.Close();
    m_demuxer.Close();
    // The queues and the ring are emptied last, when no thread or output is left to fill or read
    // them.
    std::lock_guard<std::mutex> lock(m_lock);
    m_audioQueue.Clear();
    m_videoQueue.Clear();
    m_ring.Clear(0);
    m_audioIndex = m_videoIndex = -1;
    m_videoAttached = false;
    m_started = false;
    m_state = PlayState::Stopped;
}

void CMediaFilePlayer::Run()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_started)
        return;
    // A Run while already running must not restart the wait for the first block.
    if (m_state != PlayState::Running)
        m_segmentMs = GetTimestamp();
    m_state = PlayState::Running;
    m_clock.Run();
    // The last sound or picture may have been finished while paused, when CheckEnd refuses to
    // report; this catches up.
    CheckEnd();
    m_wake.notify_all();
}

void CMediaFilePlayer::Pause()
{
    Hold(PlayState::Paused);
}

void CMediaFilePlayer::Stop()
{
    Hold(PlayState::Stopped);
}

// Shared by Pause and Stop, which differ in the state they leave. It must not be called from the
// audio or picture sink: that delivery is itself counted in m_delivering, and the wait would not
// end.
void CMediaFilePlayer::Hold(PlayState state)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_started)
        return;
    m_state = state;
    m_clock.Hold();
    m_wake.notify_all();
    // A block or picture already handed on reaches the owner before this
    // returns, none after.
    m_wake.wait(lock, [&] { return m_delivering == 0; });
}

PlayState CMediaFilePlayer::State() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_state;
}

// Moves the file to a new position in three steps: park the streaming threads, move file and
// decoders without the lock, then reset the shared state and let the threads go on. The play state
// is kept. It must not be called from a streaming thread, which could not park while it waits
// here.
void CMediaFilePlayer::Seek(std::int64_t us, bool refresh)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_started || m_quit)
        return;
    const std::int64_t duration = m_demuxer.DurationUs();
    // With a duration of 10 s a request for 12 s becomes 10 s; with an unknown duration only the
    // lower bound holds.
    us = std::max<std::int64_t>(0, duration > 0 ? std::min(us, duration) : us);
    m_parkRequest = true;
    // What the output still holds is of the old position.
    m_ring.Clear(UsToSamples(us));
    m_wake.notify_all();
    // Waits for the slowest thread, which may still be reading, decoding or in a sink.
    m_wake.wait(lock, [&] { return m_parked == m_threads.size(); });
    lock.unlock();
    // The streaming threads wait: the file and the decoders are this
    // thread's until they go on.
    m_demuxer.Seek(us);
    if (m_audioIndex >= 0)
        m_audioDecoder.Flush();
    if (m_videoIndex >= 0)
        m_videoDecoder.Flush();
    if (m_sinks.restart)
        m_sinks.restart();
    lock.lock();
    // The queued packets belong to the old position, and with m_eof left set the demuxer would not
    // read on.
    m_audioQueue.Clear();
    m_videoQueue.Clear();
    m_eof = false;
    m_audioDone = m_audioPlayedOut = m_videoDone = false;
    m_endReported = m_atEnd = false;
    m_segmentUs = us;
    m_segmentMs = GetTimestamp();
    // Makes the next block take its place from its own time stamp instead of following the old
    // sound.
    m_audioNext = kNoTime;
    // Stands in for the time of a first picture that carries none.
    m_videoNext = us;
    m_videoLastUs = us;
    m_ring.Clear(UsToSamples(us));
    m_clock.Set(us);
    // Asks VideoLoop for one picture although the clock stands still: after a seek while paused,
    // and while stopped only if refresh is set.
    m_preroll = m_videoIndex >= 0 && (m_state == PlayState::Paused || (m_state == PlayState::Stopped && refresh));
    // Cleared after the rest is reset, so the threads wake to a complete new state. One that has
    // not woken before another Seek begins still counts as parked, which is right, as it has
    // touched nothing.
    m_parkRequest = false;
    m_wake.notify_all();
}

std::int64_t CMediaFilePlayer::PositionUs() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    const std::int64_t duration = m_demuxer.DurationUs();
    // The clock may stand a little short of the stated duration when the end is reported; the
    // owner then still sees the full length.
    if (m_atEnd && duration > 0)
        return duration;
    // With sound the clock trails the output by its latency; it never
    // reads before where the playing started.
    std::int64_t position = std::max(m_clock.NowUs(), m_segmentUs);
    if (duration > 0)
        position = std::min(position, duration);
    return std::max<std::int64_t>(0, position);
}

bool CMediaFilePlayer::AtEnd() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_atEnd;
}

void CMediaFilePlayer::SetGains(ChannelGains gains)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_gains = gains;
}

// Where a streaming thread stops for a seek. The caller holds the lock, and on true it must drop
// what it had decoded and start its loop over, since that is of the old position.
bool CMediaFilePlayer::ParkPoint(std::unique_lock<std::mutex>& lock)
{
    if (!m_parkRequest)
        return false;
    ++m_parked;
    m_wake.notify_all();
    // m_quit ends the wait as well, or Close could not join a parked thread.
    m_wake.wait(lock, [&] { return !m_parkRequest || m_quit; });
    --m_parked;
    return true;
}

// Called with the lock held. Two limits over both queues, packets and bytes, stop the reading in
// any case; below them it stops once both branches have enough.
bool CMediaFilePlayer::QueuesFull() const
{
    const std::size_t packets = m_audioQueue.Count() + m_videoQueue.Count();
    if (packets >= kMaxQueuedPackets || m_audioQueue.Bytes() + m_videoQueue.Bytes() >= kMaxQueuedBytes)
        return true;
    // A branch that has all its packets, or has none to wait for, does not
    // hold the reading back; a starving one keeps it going up to the totals.
    const bool audioEnough = m_audioIndex < 0 || m_audioDone || m_audioQueue.Count() >= kEnoughPackets;
    const bool videoEnough = m_videoIndex < 0 || m_videoDone || m_videoQueue.Count() >= kEnoughPackets;
    return audioEnough && videoEnough;
}

// The one thread that reads the file. It sleeps at the end of the file or with full queues instead
// of leaving, because a later Seek needs it again.
void CMediaFilePlayer::DemuxLoop()
{
    AVPacket* packet = av_packet_alloc();
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_quit) {
        if (ParkPoint(lock))
            continue;
        if (m_eof || QueuesFull() || !packet) {
            m_wake.wait(lock);
            continue;
        }
        // Reading can take long and must not hold up the output's pulls. The demuxer needs no
        // lock: Seek touches it only after this thread has parked.
        lock.unlock();
        const int result = m_demuxer.Read(packet);
        lock.lock();
        if (result == AVERROR(EAGAIN)) {
            // No data yet: try again after 10 ms, or sooner when something else changes.
            m_wake.wait_for(lock, std::chrono::milliseconds(10));
            continue;
        }
        if (m_parkRequest) {
            // Read before the seek: of the old position.
            av_packet_unref(packet);
            continue;
        }
        if (result < 0) {
            // The decoding threads finish their queue first and then send the null packet to their
            // decoder.
            m_eof = true;
            m_wake.notify_all();
            continue;
        }
        if (packet->stream_index == m_audioIndex && m_audioIndex >= 0)
            m_audioQueue.Push(packet);
        else if (packet->stream_index == m_videoIndex && m_videoIndex >= 0)
            m_videoQueue.Push(packet);
        else
            av_packet_unref(packet);
        m_wake.notify_all();
    }
    av_packet_free(&packet);
}

// Gives a decoded block its position in samples and cuts off what lies before the segment's start.
// Returns false when nothing is left.
bool CMediaFilePlayer::PlaceAudio(const std::vector<std::int16_t>& decoded, std::int64_t timestamp,
                                  std::vector<std::int16_t>& block, std::int64_t& start)
{
    if (m_audioNext == kNoTime) {
        // The first block of a segment stands where the file says; the rest
        // follow it sample by sample.
        const std::int64_t us = m_demuxer.ToUs(timestamp, m_audioIndex);
        m_audioNext = UsToSamples(us != kNoTime ? us : m_segmentUs);
    }
    start = m_audioNext;
    const auto count = static_cast<std::int64_t>(decoded.size());
    // Advanced by the full count before the cut, so the following block joins on correctly even
    // when this one is shortened.
    m_audioNext += count;
    // With the segment at sample 48000 and a block of 1024 starting at 47500, 500 samples go and
    // 524 remain, starting at 48000. A block that ends before the segment is cut to nothing; one
    // that starts later is kept whole.
    const std::int64_t cut = std::clamp<std::int64_t>(UsToSamples(m_segmentUs) - start, 0, count);
    block.assign(decoded.begin() + cut, decoded.end());
    start += cut;
    return !block.empty();
}

// Works on one block at a time: a block that is ready (have) goes to the sink and then into the
// ring before the next is decoded. After each stretch without the lock the loop looks at the
// shared state again.
void CMediaFilePlayer::AudioLoop()
{
    std::vector<std::int16_t> decoded;
    std::vector<std::int16_t> block;
    std::int64_t start = 0;
    bool have = false;
    bool sentEnd = false;
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_quit) {
        if (ParkPoint(lock)) {
            have = sentEnd = false;
            continue;
        }
        if (have) {
            // Nothing goes to the owner while paused or stopped, nor more
            // than the ring holds ahead of the sound.
            if (m_state != PlayState::Running || m_ring.Samples() >= kRingSamples) {
                m_wake.wait(lock);
                continue;
            }
            // Counted while the lock is free, so that Hold can wait for the sink to return.
            ++m_delivering;
            lock.unlock();
            if (m_sinks.audioBlock)
                m_sinks.audioBlock(block.data(), static_cast<int>(block.size()));
            lock.lock();
            --m_delivering;
            m_wake.notify_all();
            // A seek may have begun during the delivery; the block would then put old sound into
            // the cleared ring.
            if (!m_parkRequest)
                m_ring.Push(start, block.data(), static_cast<int>(block.size()));
            have = false;
            continue;
        }
        // The thread stays alive after the last block, since a seek clears this flag and sends it
        // back to work.
        if (m_audioDone) {
            m_wake.wait(lock);
            continue;
        }
        lock.unlock();
        std::int64_t timestamp = 0;
        const DecodeResult result = m_audioDecoder.Receive(decoded, timestamp);
        lock.lock();
        // Whatever came while the lock was free is seen before any wait.
        if (m_parkRequest || m_quit)
            continue;
        if (result == DecodeResult::Frame) {
            have = PlaceAudio(decoded, timestamp, block, start);
            continue;
        }
        // Once the null packet is sent, another call for input can bring nothing more. Taking it
        // as the end keeps a failing decoder from looping here.
        if (result == DecodeResult::Drained || sentEnd) {
            m_audioDone = true;
            m_wake.notify_all();
            continue;
        }
        AVPacket* packet = m_audioQueue.Pop();
        if (!packet) {
            if (!m_eof) {
                m_wake.wait(lock);
                continue;
            }
            // Queue empty and file read to its end: the null packet makes the decoder give out the
            // frames it has kept back.
            lock.unlock();
            m_audioDecoder.Send(nullptr);
            lock.lock();
            sentEnd = true;
            continue;
        }
        // Popping made room, which the demuxer may be waiting for.
        m_wake.notify_all();
        lock.unlock();
        m_audioDecoder.Send(packet);
        av_packet_free(&packet);
        lock.lock();
    }
}

// Decodes as AudioLoop does, but holds a picture until the clock reaches its time. Pictures are
// not dropped for being late: one whose time has passed is delivered at once.
void CMediaFilePlayer::VideoLoop()
{
    std::vector<std::uint8_t> picture;
    std::int64_t pts = 0;
    bool have = false;
    bool sentEnd = false;
    std::unique_lock<std::mutex> lock(m_lock);
    // True when the wait for a picture should end, be it to show it or because the thread must
    // park or quit. A paused or stopped player shows one only for m_preroll.
    auto due = [&] {
        return m_quit || m_parkRequest || m_preroll || (m_state == PlayState::Running && m_clock.NowUs() >= pts);
    };
    while (!m_quit) {
        if (ParkPoint(lock)) {
            have = sentEnd = false;
            continue;
        }
        if (have) {
            if (!due()) {
                // Outside Running the clock cannot make the picture due, so a notification has to
                // end the wait. While running, the remainder is rounded up to whole milliseconds
                // and capped: 5200 us give 6 ms, 100000 us give 20 ms.
                std::uint32_t waitMs = kInfiniteWait;
                if (m_state == PlayState::Running)
                    waitMs = static_cast<std::uint32_t>(
                        std::clamp<std::int64_t>((pts - m_clock.NowUs() + 999) / 1000, 1, kMaxPresentWaitMs));
                // A change of state ends the wait too: its length was
                // reckoned for the old one.
                const PlayState waitedIn = m_state;
                ClockWaitFor(m_wake, lock, waitMs, [&] { return due() || m_state != waitedIn; });
                continue;
            }
            if (m_parkRequest || m_quit)
                continue;
            // One picture uses the request up; the next waits for the clock again.
            m_preroll = false;
            ++m_delivering;
            lock.unlock();
            if (m_sinks.picture)
                m_sinks.picture(picture.data(), static_cast<std::uint32_t>(picture.size()), pts);
            lock.lock();
            --m_delivering;
            m_wake.notify_all();
            have = false;
            continue;
        }
        if (m_videoDone) {
            // The end waits for the clock to reach the last picture, which a
            // seek can have shown long before its time.
            CheckEnd();
            // Only the clock is still missing then, and without sound no pull would call CheckEnd,
            // so this thread looks again by itself. In other cases it sleeps until notified.
            if (!m_endReported && m_state == PlayState::Running && m_clock.NowUs() < m_videoLastUs) {
                const auto waitMs = static_cast<std::uint32_t>(
                    std::clamp<std::int64_t>((m_videoLastUs - m_clock.NowUs() + 999) / 1000, 1, kMaxPresentWaitMs));
                ClockWaitFor(m_wake, lock, waitMs, [&] {
                    return m_quit || m_parkRequest || m_state != PlayState::Running || m_clock.NowUs() >= m_videoLastUs;
                });
            } else {
                m_wake.wait(lock);
            }
            continue;
        }
        lock.unlock();
        std::int64_t timestamp = 0, duration = 0;
        const DecodeResult result = m_videoDecoder.Receive(timestamp, duration);
        lock.lock();
        if (m_parkRequest || m_quit)
            continue;
        if (result == DecodeResult::Frame) {
            std::int64_t at = m_demuxer.ToUs(timestamp, m_videoIndex);
            // A picture without a time follows directly on the one before it.
            if (at == kNoTime)
                at = m_videoNext;
            // A length, so the file's start time is not taken off. At least 1 us keeps m_videoNext
            // moving forward.
            std::int64_t length = m_demuxer.ToUs(duration, m_videoIndex, false);
            length = length == kNoTime ? 1 : std::max<std::int64_t>(length, 1);
            m_videoNext = at + length;
            // Counts skipped pictures too, so the end is not reported before the clock passes the
            // last one. In the test below, with the segment at 1000000 us, a picture at 960000
            // lasting 40000 is skipped and one at 980000 is shown.
            m_videoLastUs = std::max(m_videoLastUs, at);
            // Decoded from the key frame before a seek's target: only the
            // picture that stands at the target is shown.
            if (at + length <= m_segmentUs)
                continue;
            // Scaling is slow and uses just the decoder and the local buffer, which are this
            // thread's until it parks.
            lock.unlock();
            const bool converted = m_videoDecoder.Convert(picture);
            lock.lock();
            if (converted && !m_parkRequest) {
                pts = at;
                have = true;
            }
            continue;
        }
        // As in AudioLoop, a call for input after the null packet counts as the end.
        if (result == DecodeResult::Drained || sentEnd) {
            m_videoDone = true;
            CheckEnd();
            m_wake.notify_all();
            continue;
        }
        AVPacket* packet = m_videoQueue.Pop();
        if (!packet) {
            if (!m_eof) {
                m_wake.wait(lock);
                continue;
            }
            lock.unlock();
            m_videoDecoder.Send(nullptr);
            lock.lock();
            sentEnd = true;
            continue;
        }
        // Tells the demuxer that the queue has room again.
        m_wake.notify_all();
        lock.unlock();
        m_videoDecoder.Send(packet);
        av_packet_free(&packet);
        lock.lock();
    }
}

// Runs on the output's thread and must deliver the full number of frames, with silence when there
// is nothing to play. The clock is left alone in that case, so a pause or a seek in progress keeps
// its position.
void CMediaFilePlayer::Fill(std::int16_t* stereo, int frames)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_started || m_quit || m_parkRequest || m_state != PlayState::Running || m_audioIndex < 0) {
        // Four bytes per frame: two channels of 16 bits.
        std::memset(stereo, 0, static_cast<std::size_t>(frames) * 4);
        return;
    }
    // Tells the ring to move on even without samples: once decoding is over, or when the first
    // block has taken too long.
    const bool started = m_audioDone || GetTimestamp() - m_segmentMs > kPrimeWaitMs;
    // Taken before the ring advances. If this pull starts at 2000000 us and the latency is 50000
    // us, the clock is set to 1950000 us.
    const std::int64_t first = m_ring.Position();
    m_ring.Fill(stereo, frames, m_gains.left, m_gains.right, started);
    // What this pull hands over is heard after the output's latency.
    m_clock.Set(SamplesToUs(first) - m_latencyUs);
    // The sound is over when the ring has run empty, not when the last block was decoded. The flag
    // makes this happen once per segment.
    if (m_audioDone && m_ring.Empty() && !m_audioPlayedOut) {
        m_audioPlayedOut = true;
        CheckEnd();
    }
    // The ring has room for AudioLoop again, and the clock moved for VideoLoop.
    m_wake.notify_all();
}

// Called with the lock held from Run, Fill and VideoLoop, whichever sees the last condition
// fulfilled. The end is reported while running and once until a seek clears m_endReported.
void CMediaFilePlayer::CheckEnd()
{
    if (m_endReported || m_state != PlayState::Running)
        return;
    // A branch that does not exist counts as over.
    const bool audioOver = m_audioIndex < 0 || m_audioPlayedOut;
    const bool videoOver = m_videoIndex < 0 || (m_videoDone && m_clock.NowUs() >= m_videoLastUs);
    if (!audioOver || !videoOver)
        return;
    m_endReported = true;
    m_atEnd = true;
    // The lock is still held, so this sink must not call back into the player.
    if (m_sinks.end)
        m_sinks.end();
}

}  // namespace mediafile
