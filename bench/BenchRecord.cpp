// The recording library against plain file access to the same folder, in
// the same run:
//  1. Four media threads, four streams, payloads of 2 to 60 KB (a refused
//     record is retried), 256 MiB: MB/s from the first WriteData to the
//     return of StopRecord against flushed 1 MiB writes of the same bytes
//     (ratio at least 0.7), and the 99th percentile of WriteData (at most
//     1 ms).
//  2. A 400 MiB recording of 640 x 480 H.264 at 15 frames per second, a key
//     frame every 100 frames, and 20 ms audio packets, made on the test
//     clock: 200 random seeks with replay, median and 95th percentile, each
//     against plain reads of the replayed records (95th percentile at most
//     66 ms, one frame at 15 frames per second).
//  3. The repair of that file cut at 90 % against a plain sequential read of
//     the cut file.
// Exit status 1 when a limit is missed. Beside the plain writes, the figure
// of plain writes while four threads copy the same payloads in memory shows
// what the media threads' own copying costs on the machine at hand.
//
// bench_record [folder [parts]]   (folder: a fresh one under the system's
//                                  temporary folder by default; parts: the
//                                  numbers of the parts to run, "123")
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/TestClock.h"
#include "codectest/CodecPeer.h"
#include "interfaces/AudioTypes.h"
#include "interfaces/IKVCRead.h"
#include "interfaces/IKVCRecord.h"
#include "interfaces/IRecover.h"
#include "interfaces/KVCRecordFormat.h"
#include "interfaces/VideoTypes.h"
#include "record/RecordTestHooks.h"
#include "videocodec/VideoCodec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// A 64-bit constant, so products such as 400 * kMiB (419,430,400) are computed in 64 bits and the
// byte counts need no casts.
constexpr std::uint64_t kMiB = 1 << 20;

// The default end is taken anew at each call, so a call with one argument measures up to now. The
// result is in seconds; callers that want milliseconds multiply by 1000.
double Seconds(Clock::time_point from, Clock::time_point to = Clock::now())
{
    return std::chrono::duration<double>(to - from).count();
}

// Works on its own copy, since it has to sort. The index is p times the count, cut down to a whole
// number: 200 values at 0.95 give index 190, the 191st smallest. The clamp keeps p = 1 on the last
// value, and an empty set gives 0.
double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t i = std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
    return values[i];
}

// Ends the process with status 2, which keeps a run that could not measure apart from a missed
// limit (status 1). std::exit does not unwind the callers' stacks, so main's removal of the
// temporary folder is skipped.
[[noreturn]] void Die(const char* what)
{
    std::fprintf(stderr, "bench_record: %s\n", what);
    std::exit(2);
}

// Set by Check and never cleared; main turns it into the exit status at the end.
bool g_missed = false;

// A missed limit is only noted, so the remaining parts still run and print their figures.
void Check(bool ok, const char* what)
{
    std::printf("  %-58s %s\n", what, ok ? "ok" : "MISSED");
    if (!ok)
        g_missed = true;
}

// The folder's page cache and dirty pages should not favour either side:
// each run starts with what the previous one left written out.
void Settle()
{
    ::sync();
}

// --- 1. writing ---

struct WriteFigures {
    // Counted in units of kMiB per second, like the plain figure it is divided by.
    double mbps = 0;
    // Taken over every WriteData call of the four threads, the refused ones included.
    double p99ms = 0;
    std::uint64_t refused = 0;
};

// Times the recorder from the release of the four threads to the return of StopRecord, so that
// whatever is still queued when the last WriteData returns counts too. Each thread feeds its own
// stream a quarter of the total.
WriteFigures RecordWrite(const std::string& path, const std::vector<Bytes>& payloads, std::uint64_t total)
{
    IKVCRecordFactory* writer = nullptr;
    if (!CreateKVCRecordFactory(&writer, nullptr) || !writer->StartRecord(path.c_str(), nullptr))
        Die("the recording cannot be started");
    constexpr int kThreads = 4;
    const int kinds[kThreads] = {0, 1, 5, 8};
    IKVCRecordStream* streams[kThreads] = {};
    for (int t = 0; t < kThreads; ++t)
        if (!writer->AddStream(kinds[t], 100 + static_cast<std::uint32_t>(t), 0, &streams[t]))
            Die("AddStream failed");

    // One vector per thread, so the threads add to them without a lock; they are merged only after
    // the joins.
    std::vector<double> latencies[kThreads];
    std::atomic<std::uint64_t> refused{0};
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    Clock::time_point start;
    auto media = [&](int t) {
        std::uint64_t written = 0;
        // The threads start at payloads 0, 7, 14 and 21, so they do not all hand over the same
        // block at the same moment.
        std::size_t next = static_cast<std::size_t>(t) * 7;
        // For 256 MiB this is 67,108,864 / 30,000 + 16 = 2,252 entries, about the number of
        // payloads in one quarter. It keeps most reallocations out of the run; many refusals can
        // still make the vector grow.
        latencies[t].reserve(static_cast<std::size_t>(total / kThreads / 30000 + 16));
        // The thread reports itself ready and then spins on go, so the creation of the threads
        // stays outside the measured time.
        ++ready;
        while (!go)
            std::this_thread::yield();
        // Stops at the first payload that reaches the quarter, so a thread may write up to one
        // payload more than its share. The rate is computed from the total asked for and leaves
        // that excess out.
        while (written < total / kThreads) {
            const Bytes& p = payloads[next++ % payloads.size()];
            for (;;) {
                // The clock covers WriteData alone. A refused call adds a latency of its own, and
                // the pause before the next try is in none of them, though it does count in the
                // overall rate.
                const auto before = Clock::now();
                const bool ok = streams[t]->WriteData(p.data(), static_cast<std::uint32_t>(p.size()), p[0]);
                latencies[t].push_back(Seconds(before) * 1000);
                if (ok)
                    break;
                ++refused;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Counted only once the payload is accepted, so a refusal never shortens the amount
            // written.
            written += p.size();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(media, t);
    while (ready < kThreads)
        std::this_thread::yield();
    start = Clock::now();
    go = true;
    // All threads must be done before the streams are ended, or a WriteData could still be running
    // on a stream that is being closed.
    for (auto& th : threads)
        th.join();
    for (IKVCRecordStream* s : streams)
        s->EndStream();
    writer->StopRecord();
    WriteFigures f;
    // Seconds(start) is evaluated here, after StopRecord; moving this line up would leave the
    // recorder's final writing out of the figure.
    f.mbps = static_cast<double>(total) / kMiB / Seconds(start);
    std::vector<double> all;
    for (auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    f.p99ms = Percentile(all, 0.99);
    f.refused = refused;
    return f;
}

// The same payload bytes, laid out in memory as the threads hand them over,
// written in flushed 1 MiB pieces: like the recorder's batches they come
// from memory, not from one buffer that stays in the cache.
// copiers: threads that meanwhile copy the payloads into memory of their
// own, as the media threads copy theirs into the recorder's queue; only to
// show what that copying alone costs the plain write on this machine.
double PlainWrite(const std::string& path, const std::vector<Bytes>& payloads, std::uint64_t total, int copiers = 0)
{
    Bytes all;
    // The loop below overshoots the total by less than one payload (at most 60,000 bytes), so the
    // extra MiB rules out a reallocation that would copy the whole buffer.
    all.reserve(static_cast<std::size_t>(total + kMiB));
    for (std::size_t next = 0; all.size() < total; ++next) {
        const Bytes& p = payloads[next % payloads.size()];
        all.insert(all.end(), p.begin(), p.end());
    }
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < copiers; ++c) {
        threads.emplace_back([&, c] {
            // The copiers share 64 MiB between them: with four, each has a ring of 16 MiB.
            Bytes ring(64 * kMiB / static_cast<std::size_t>(copiers));
            std::size_t at = 0;
            for (std::size_t next = static_cast<std::size_t>(c); !done; ++next) {
                const Bytes& p = payloads[next % payloads.size()];
                // A payload is never split: when it does not fit before the end of the ring, the
                // copy starts again at the front and the rest stays unused for that turn.
                if (at + p.size() > ring.size())
                    at = 0;
                std::memcpy(ring.data() + at, p.data(), p.size());
                at += p.size();
            }
        });
    }
    // The clock starts after the data is laid out and the copiers are launched; creating and
    // closing the file are inside it.
    const auto start = Clock::now();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        Die("the plain file cannot be created");
    for (std::uint64_t written = 0; written < total; written += kMiB) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kMiB, total - written));
        // fflush hands each piece to the system at once instead of leaving it in the stdio buffer.
        // It does not wait for the disk.
        if (std::fwrite(all.data() + written, 1, n, f) != n || std::fflush(f) != 0)
            Die("the plain write failed");
    }
    std::fclose(f);
    const double mbps = static_cast<double>(total) / kMiB / Seconds(start);
    // The copiers are released only after the rate is taken, so they compete with the writes for
    // the whole measured time.
    done = true;
    for (auto& t : threads)
        t.join();
    return mbps;
}

// Runs the plain write, the plain write with copiers and the recorder in turn, twice, and compares
// the best rate of each. The fixed seed gives the same 64 payloads in every run.
void BenchWrite(const std::string& folder)
{
    std::printf("1. writing 256 MiB from four threads\n");
    std::mt19937 random(7);
    std::uniform_int_distribution<int> size(2000, 60000);
    std::vector<Bytes> payloads(64);
    for (Bytes& p : payloads) {
        p.resize(static_cast<std::size_t>(size(random)));
        for (auto& b : p)
            b = static_cast<std::uint8_t>(random());
    }
    const std::uint64_t total = 256 * kMiB;
    const std::string rec = folder + "/write.kvc", plain = folder + "/write.bin";
    WriteFigures best;
    double plainBest = 0, copyingBest = 0;
    for (int round = 0; round < 2; ++round) {
        Settle();
        plainBest = std::max(plainBest, PlainWrite(plain, payloads, total));
        std::remove(plain.c_str());
        Settle();
        copyingBest = std::max(copyingBest, PlainWrite(plain, payloads, total, 4));
        std::remove(plain.c_str());
        Settle();
        const WriteFigures f = RecordWrite(rec, payloads, total);
        std::remove(rec.c_str());
        // The latency and the refusals reported are those of the faster round, not the best of
        // each figure separately.
        if (f.mbps > best.mbps)
            best = f;
    }
    std::printf("  recorder %.0f MB/s, plain flushed 1 MiB writes %.0f MB/s, ratio %.2f\n", best.mbps, plainBest,
                best.mbps / plainBest);
    std::printf("  (plain writes while four threads copy the payloads in memory: %.0f MB/s)\n", copyingBest);
    std::printf("  WriteData p99 %.3f ms, refused and retried %llu\n", best.p99ms,
                static_cast<unsigned long long>(best.refused));
    Check(best.mbps >= 0.7 * plainBest, "recorder at least 0.7 of plain writes");
    Check(best.p99ms <= 1.0, "WriteData p99 at most 1 ms");
}

// --- 2. a 400 MiB recording and seeks ---

// Lets the writer's threads run their passes as the test clock moves, as
// the tests' driver does.
class CPacer {
public:
    // Keeps a reference, so the clock has to outlive the pacer.
    explicit CPacer(CTestClock& clock) : m_clock(clock) {}
    // Call it once, after StartRecord and before the first AdvanceTo. It takes the present clock
    // time as the base of both intervals and waits for the writer thread's first pass; no marker
    // pass is expected yet.
    void Started()
    {
        m_writerSince = m_markerSince = m_clock.Now();
        m_writer = 1;
        Wait();
    }
    // Takes an absolute clock time, not a step. A call expects at most one new pass per thread, so
    // steps must stay short; the audio packets keep them at 20 ms or less. From 1000, the calls
    // for 1020 and 1040 expect nothing, while 1060 expects a pass and becomes the new base.
    void AdvanceTo(std::uint32_t now)
    {
        m_clock.Advance(now - m_clock.Now());
        if (now - m_writerSince >= 50) {
            m_writerSince = now;
            ++m_writer;
        }
        if (now - m_markerSince >= 50) {
            m_markerSince = now;
            ++m_marker;
        }
        Wait();
    }

private:
    // Blocks until both threads have made the passes expected of them and two timed waits stand on
    // the clock again. Without the latter the clock could move on while a thread is still at work.
    // The deadline runs on real time, because the test clock stands still here.
    void Wait()
    {
        auto& hooks = kvrecord::GetTestHooks();
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (hooks.writerPasses < m_writer || hooks.markerPasses < m_marker || m_clock.TimedWaits() < 2) {
            if (Clock::now() > deadline)
                Die("the writer's threads do not keep up with the clock");
            std::this_thread::yield();
        }
    }

    CTestClock& m_clock;
    std::uint32_t m_writerSince = 0, m_markerSince = 0;
    // Running totals compared with the counters in the test hooks, which therefore have to be
    // reset before the writer starts.
    std::uint64_t m_writer = 0, m_marker = 0;
};

// Returns 200 encoded frames, each with its frame head in front, ready for WriteData. Key frames
// stand at 0 and 100, so the sequence can be repeated end to end and still have one every 100
// frames.
std::vector<Bytes> EncodeGop(const std::string& folder)
{
    constexpr int kWidth = 640, kHeight = 480, kFrames = 200;
    std::vector<Bytes> pictures;
    if (codectest::HaveFFmpeg())
        pictures = codectest::TestPictures(folder, kWidth, kHeight, kFrames);
    if (pictures.size() != kFrames)
        Die("ffmpeg is needed for the test pictures");
    codectest::QuietFFmpegLog();
    IX264Encoder* encoder = CreateX264Encoder();
    if (!encoder || !encoder->Open(kWidth, kHeight, 100, 5, 26))
        Die("the H.264 encoder cannot be opened");
    std::vector<Bytes> frames;
    Bytes out(4 * kMiB);
    for (int i = 0; i < kFrames; ++i) {
        std::int32_t length = static_cast<std::int32_t>(pictures[static_cast<std::size_t>(i)].size());
        // Goes in as the room in the buffer and comes back as the encoded size, so it has to be
        // set afresh for each frame.
        std::int32_t outLength = static_cast<std::int32_t>(out.size());
        bool key = i % 100 == 0;
        if (!encoder->Encode(pictures[static_cast<std::size_t>(i)].data(), &length, out.data(), &outLength, &key))
            Die("a frame did not encode");
        // The flag is a request on the way in and the encoder's answer on the way out. A key frame
        // elsewhere would change how many records a seek has to replay.
        if (key != (i % 100 == 0))
            Die("the encoder put its key frames elsewhere");
        VIDEO_FRAME_HEAD head;
        head.keyFrame = key;
        head.sequence = static_cast<std::uint16_t>(i);
        head.codec = VIDEO_CODEC_H264;
        head.width = kWidth;
        head.height = kHeight;
        // The size of the head depends on whether the frame is a key frame, so the payload's place
        // has to be computed with the same flag.
        Bytes frame(VideoFrameHeadSize(key) + static_cast<std::size_t>(outLength));
        WriteVideoFrameHead(head, frame.data(), frame.size());
        std::memcpy(frame.data() + VideoFrameHeadSize(key), out.data(), static_cast<std::size_t>(outLength));
        frames.push_back(std::move(frame));
    }
    encoder->Release();
    return frames;
}

// Interleaves video and audio in time order on the test clock, which makes many minutes of
// recording without waiting for them in real time.
void MakeLargeRecording(const std::string& path, const std::vector<Bytes>& gop, std::uint64_t target)
{
    // Has to come before the writer starts: the pacer counts passes from zero.
    kvrecord::GetTestHooks().Reset();
    CTestClock clock(1000);
    CPacer pacer(clock);
    IKVCRecordFactory* writer = nullptr;
    if (!CreateKVCRecordFactory(&writer, nullptr) || !writer->StartRecord(path.c_str(), nullptr))
        Die("the large recording cannot be started");
    pacer.Started();
    IKVCRecordStream* video = nullptr;
    IKVCRecordStream* audio = nullptr;
    if (!writer->AddStream(0, 1, 0, &video) || !writer->AddStream(1, 1, 0, &audio))
        Die("AddStream failed");
    CAudioPacketStream packets;
    std::uint64_t written = 0;
    std::uint64_t frame = 0, packet = 0;
    const std::uint32_t start = clock.Now();
    while (written < target) {
        // Both times are computed from the running counts, so rounding does not add up: frames
        // fall at 0, 66, 133 and 200 ms, packets at every 20 ms.
        const std::uint64_t frameAt = frame * 1000 / 15, packetAt = packet * 20;
        // The earlier of the two is next. When they coincide, as at 0 and 200 ms, both branches
        // below run in the same turn.
        const std::uint64_t at = std::min(frameAt, packetAt);
        if (start + at != clock.Now())
            pacer.AdvanceTo(static_cast<std::uint32_t>(start + at));
        if (at == frameAt) {
            const Bytes& f = gop[frame % gop.size()];
            // A refused frame is offered again until it is taken. The test clock does not move
            // meanwhile.
            while (!video->WriteData(f.data(), static_cast<std::uint32_t>(f.size()), f[0]))
                std::this_thread::yield();
            // Adds the 20 bytes of the record head, the same size BenchSeek reads before each
            // payload. The file's own head and trailer are not counted, so the file ends up
            // somewhat larger than the target.
            written += f.size() + 20;
            ++frame;
        }
        if (at == packetAt) {
            std::uint8_t p[61 + kAudioPacketOverhead] = {};
            const std::size_t length = packets.Write(AUDIO_CODEC_AMR_WB, p, 61, kAudioFrameSamples);
            while (!audio->WriteData(p, static_cast<std::uint32_t>(length), 1))
                std::this_thread::yield();
            written += length + 20;
            ++packet;
        }
    }
    video->EndStream();
    audio->EndStream();
    writer->StopRecord();
    std::printf("  %llu frames (%.1f minutes), %.0f MiB\n", static_cast<unsigned long long>(frame),
                static_cast<double>(frame) / 15 / 60, static_cast<double>(std::filesystem::file_size(path)) / kMiB);
}

// What a player's decoder would be fed by a seek.
class CReplaySink : public IKVCReadEvent {
public:
    // Copies the head, since BenchSeek reads it after the callback has returned. The payload is
    // not kept.
    void OnReadRecord(int, KVC_RECORD_HEAD* head, std::uint8_t*, int) override { replayed.push_back(*head); }
    std::vector<KVC_RECORD_HEAD> replayed;
};

// The video stream's index entries by record time, read from the file.
std::map<std::uint32_t, std::uint32_t> VideoOffsetsByTime(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        Die("the recording cannot be read");
    std::uint8_t head[40];
    if (std::fread(head, 1, 40, f) != 40)
        Die("short recording");
    // The number at byte 36 is the length of the data after the 40-byte file head: a value of 1000
    // puts the start of the trailer at byte 1040.
    const std::uint32_t dataEnd = 40 + kvc::GetU32(head + 36);
    const std::uint64_t length = std::filesystem::file_size(path);
    Bytes tail(static_cast<std::size_t>(length - dataEnd));
    if (::fseeko(f, dataEnd, SEEK_SET) != 0 || std::fread(tail.data(), 1, tail.size(), f) != tail.size())
        Die("the trailer cannot be read");
    std::fclose(f);
    const std::uint32_t n = kvc::GetU32(tail.data() + 4);
    // Skips 8 bytes, a table of n entries of 8 bytes and 12 bytes more to reach the first stream
    // block: with n = 3 that is offset 44.
    std::size_t at = 8 + 8 * static_cast<std::size_t>(n) + 12;
    std::map<std::uint32_t, std::uint32_t> offsets;
    KVC_STREAM_HEAD stream;
    // Only the first block is looked at. This holds because MakeLargeRecording adds the video
    // stream, kind 0, before the audio.
    if (!ReadKVCStreamHead(tail.data() + at, stream) || stream.kind != 0)
        Die("the video stream's block is not first");
    const std::uint32_t count = kvc::GetU32(tail.data() + at + 28);
    for (std::uint32_t e = 0; e < count; ++e) {
        // The entries follow the block's 32-byte head, 12 bytes each, so entry 2 begins 56 bytes
        // into the block.
        const KVC_INDEX_ENTRY entry = ReadKVCIndexEntry(tail.data() + at + 32 + 12 * e);
        // Entries of equal time would overwrite each other; the video frames made here are 66 or
        // 67 ms apart.
        offsets[entry.time] = entry.offset;
    }
    return offsets;
}

// Seeks to 200 random times between 0 and the total time, both included, and after each one reads
// the replayed records again with plain file calls. The fixed seed repeats the same targets for
// the same total time.
void BenchSeek(const std::string& path)
{
    const auto offsets = VideoOffsetsByTime(path);
    CReplaySink sink;
    IKVCReadFactory* reader = nullptr;
    if (!CreateKVCReadFactory(&reader) || !reader->Open(path.c_str(), &sink))
        Die("the recording does not open");
    std::FILE* plain = std::fopen(path.c_str(), "rb");
    if (!plain)
        Die("the recording cannot be read");
    std::mt19937 random(11);
    std::uniform_int_distribution<std::uint32_t> anywhere(0, reader->GetTotalTime());
    std::vector<double> seeks, reads, ratios;
    std::uint64_t replayedBytes = 0;
    Bytes buffer(kMiB);
    for (int i = 0; i < 200; ++i) {
        // Emptied before the clock starts, so that the list holds the records of this seek alone.
        sink.replayed.clear();
        const std::uint32_t target = anywhere(random);
        auto start = Clock::now();
        reader->Seek(target);
        const double seek = Seconds(start) * 1000;

        // The same records, read plainly from their offsets.
        start = Clock::now();
        for (const KVC_RECORD_HEAD& h : sink.replayed) {
            // A replayed head carries no file offset, so its time is the key to the video index.
            const auto it = offsets.find(h.time);
            if (it == offsets.end())
                Die("a replayed record is not in the index");
            const std::size_t length = 20 + static_cast<std::size_t>(h.length);
            if (buffer.size() < length)
                buffer.resize(length);
            if (::fseeko(plain, it->second, SEEK_SET) != 0 || std::fread(buffer.data(), 1, length, plain) != length)
                Die("a plain read failed");
            replayedBytes += length;
        }
        const double read = Seconds(start) * 1000;
        seeks.push_back(seek);
        reads.push_back(read);
        ratios.push_back(read > 0 ? seek / read : 0);
    }
    std::fclose(plain);
    reader->Close();
    const double p50 = Percentile(seeks, 0.5), p95 = Percentile(seeks, 0.95);
    std::printf("  seek with replay p50 %.2f ms, p95 %.2f ms; plain reads p50 %.2f ms, p95 %.2f ms\n", p50, p95,
                Percentile(reads, 0.5), Percentile(reads, 0.95));
    // These ratios divide one percentile by the other; they are not percentiles of the single
    // seeks' ratios.
    std::printf("  seek / plain: p50 %.2f, p95 %.2f (%.0f KiB replayed per seek)\n", p50 / Percentile(reads, 0.5),
                p95 / Percentile(reads, 0.95), static_cast<double>(replayedBytes) / 200 / 1024);
    Check(p95 <= 66.0, "seek p95 at most 66 ms");
}

// --- 3. repair ---

class CRepairDone final : public kvrecord::CRecoverEnd {};

// Copies the first nine tenths of the recording, which drops the trailer's end, then times a plain
// read of the copy and its repair. It prints the ratio without holding it to a limit.
void BenchRepair(const std::string& path, const std::string& cutPath)
{
    const std::uint64_t cut = std::filesystem::file_size(path) * 9 / 10;
    {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        std::FILE* out = std::fopen(cutPath.c_str(), "wb");
        if (!in || !out)
            Die("the cut copy cannot be made");
        Bytes chunk(kMiB);
        for (std::uint64_t done = 0; done < cut;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), cut - done));
            if (std::fread(chunk.data(), 1, n, in) != n || std::fwrite(chunk.data(), 1, n, out) != n)
                Die("the cut copy failed");
            done += n;
        }
        std::fclose(in);
        // Closing writes out what stdio still buffers; the read and the repair below need the
        // complete copy.
        std::fclose(out);
    }
    // The plain sequential read of the cut file.
    auto start = Clock::now();
    {
        std::FILE* in = std::fopen(cutPath.c_str(), "rb");
        Bytes chunk(kMiB);
        while (std::fread(chunk.data(), 1, chunk.size(), in) > 0) {
        }
        std::fclose(in);
    }
    const double plain = static_cast<double>(cut) / kMiB / Seconds(start);

    CRepairDone done;
    IRecoverFactory* repairer = nullptr;
    if (!CreateKVCRecoverFactory(&repairer) || !repairer->Open(cutPath.c_str(), &done))
        Die("the repairer does not take the cut file");
    // The clock is restarted after Open, so the figure covers the repair from Start to its
    // reported end.
    start = Clock::now();
    if (!repairer->Start())
        Die("the repair does not start");
    // Start does not give the result; the end object does. Wait blocks for the final state, and
    // the object has to live until then.
    const int state = done.Wait();
    const double repair = static_cast<double>(cut) / kMiB / Seconds(start);
    repairer->Release();
    if (state != RECOVER_FINISHED)
        Die("the repair failed");
    std::printf("  repair of %.0f MiB: %.0f MB/s; plain sequential read %.0f MB/s; ratio %.2f\n",
                static_cast<double>(cut) / kMiB, repair, plain, repair / plain);
}

}  // namespace

// Exits with 0 when the limits checked are kept, 1 when one is missed and 2 when a step could not
// be carried out.
int main(int argc, char** argv)
{
    std::string folder;
    // Stays empty when the caller names the folder; it marks a folder created here, which is the
    // only kind removed at the end.
    std::string made;
    if (argc > 1) {
        folder = argv[1];
    } else {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-record-XXXXXX").string();
        // mkdtemp replaces the six X in place, so the string holds the real folder name only after
        // this call.
        if (!::mkdtemp(pattern.data()))
            Die("no temporary folder");
        folder = made = pattern;
    }
    const std::string parts = argc > 2 ? argv[2] : "123";
    if (parts.find('1') != std::string::npos)
        BenchWrite(folder);
    const std::string large = folder + "/large.kvc";
    // The repair needs the large recording as well, so asking for part 3 alone also makes the file
    // and runs the seeks.
    if (parts.find_first_of("23") != std::string::npos) {
        std::printf("2. seeks in a 400 MiB recording\n");
        MakeLargeRecording(large, EncodeGop(folder), 400 * kMiB);
        BenchSeek(large);
    }
    if (parts.find('3') != std::string::npos) {
        std::printf("3. repair\n");
        BenchRepair(large, folder + "/cut.kvc");
    }

    if (!made.empty())
        std::filesystem::remove_all(made);
    return g_missed ? 1 : 0;
}
