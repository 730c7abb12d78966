/*
 * Makes recordings with the real writer on a clock the test moves by hand, and reads files back
 * through the reader, by walking the raw bytes or with a Python script. CRecorderClock moves the
 * time and then waits until the writer and marker threads have done the passes now due, which it
 * sees from counters in the shared test hooks. Those hooks are therefore reset before each
 * recording. In the long recording CSteps also holds the clock until both media threads have
 * written what is due.
 */
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>

#include "base/testing/WaitUntil.h"
#include "codectest/CodecPeer.h"
#include "interfaces/AudioTypes.h"
#include "interfaces/IKVCRead.h"
#include "interfaces/VideoTypes.h"
#include "nettest/ChildProcess.h"
#include "record/RecordTestHooks.h"
#include "videocodec/VideoCodec.h"

namespace recordtest {

namespace {

// Must agree with the marker's own 50 ms interval, or the expected passes drift from the real
// ones.
constexpr std::uint32_t kPass = 50;

kvrecord::TestHooks& Hooks()
{
    return kvrecord::GetTestHooks();
}

// A picture that drifts a little each frame, so that no frame looks like a
// scene cut and the encoder makes key frames only where it is told to.
Bytes MovingPicture(int width, int height, int frame, int shift)
{
    // A full brightness plane and two colour planes of a quarter each: 320 x 240 would take 76800
    // + 38400 = 115200 bytes.
    Bytes picture(static_cast<std::size_t>(width * height * 3 / 2));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture[static_cast<std::size_t>(y * width + x)] =
                static_cast<std::uint8_t>((x * 2 + y + frame * 2 + shift) & 0xFF);
    // Colour stays between 128 and 143 and shifts by one place a frame, so it changes little.
    for (std::size_t i = static_cast<std::size_t>(width * height); i < picture.size(); ++i)
        picture[i] = static_cast<std::uint8_t>(128 + ((i + static_cast<std::size_t>(frame)) % 16));
    return picture;
}

// H.264 frames with their VIDEO_FRAME_HEAD, key frames at frames 0 and 150.
bool EncodeVideo(int shift, std::vector<Bytes>& frames)
{
    // A static, so the log is silenced once however many videos are encoded.
    static const bool quiet = codectest::QuietFFmpegLog();
    (void)quiet;
    IX264Encoder* encoder = CreateX264Encoder();
    if (!encoder || !encoder->Open(TwentySeconds::kWidth, TwentySeconds::kHeight, 1000, 5, 26)) {
        if (encoder)
            encoder->Release();
        ADD_FAILURE() << "the H.264 encoder cannot be opened";
        return false;
    }
    Bytes out(1 << 20);
    for (int i = 0; i < TwentySeconds::kFrames; ++i) {
        const Bytes picture = MovingPicture(TwentySeconds::kWidth, TwentySeconds::kHeight, i, shift);
        std::int32_t length = static_cast<std::int32_t>(picture.size());
        // Goes in as the room in the buffer and comes out as the bytes produced, so it is set anew
        // for each frame.
        std::int32_t outLength = static_cast<std::int32_t>(out.size());
        // Passed by address and read again after the call, so the frame head carries the value
        // that the encoder leaves in it.
        bool key = i == 0 || i == TwentySeconds::kFrames / 2;
        if (!encoder->Encode(picture.data(), &length, out.data(), &outLength, &key) || outLength <= 0) {
            encoder->Release();
            ADD_FAILURE() << "frame " << i << " did not encode";
            return false;
        }
        VIDEO_FRAME_HEAD head;
        head.keyFrame = key;
        head.sequence = static_cast<std::uint16_t>(i + 1);
        head.codec = VIDEO_CODEC_H264;
        head.width = TwentySeconds::kWidth;
        head.height = TwentySeconds::kHeight;
        // The head's size depends on the key flag, so the buffer and the copy below must use the
        // same value of it.
        Bytes frame(VideoFrameHeadSize(key) + static_cast<std::size_t>(outLength));
        WriteVideoFrameHead(head, frame.data(), frame.size());
        std::copy(out.begin(), out.begin() + outLength, frame.begin() + static_cast<std::ptrdiff_t>(VideoFrameHeadSize(key)));
        frames.push_back(std::move(frame));
    }
    encoder->Release();
    return true;
}

// The main thread moves the clock; the media threads write what is due at
// each step and report back, so that every record gets the time it is due.
class CSteps {
public:
    explicit CSteps(int workers) : m_workers(workers) {}

    void Run(std::uint32_t t)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_time = t;
        ++m_step;
        // Cleared under the same lock that raises the step, so no worker can report the new step
        // done before the count is back at 0.
        m_done = 0;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return m_done == m_workers; });
    }
    void End()
    {
        // Does not wait for the workers; the caller joins them afterwards.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_end = true;
        ++m_step;
        m_cv.notify_all();
    }
    // For a worker: false at the end, else the time of the next step.
    bool Next(std::uint64_t& seen, std::uint32_t& t)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The worker compares the step with the last one it saw, so it neither misses a step
        // announced before it began to wait nor runs one twice.
        m_cv.wait(lock, [&] { return m_step != seen; });
        seen = m_step;
        t = m_time;
        return !m_end;
    }
    // Owed once for each step that Next returned true for; without it Run waits forever.
    void Done()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_done;
        m_cv.notify_all();
    }

private:
    // Guards the step, the time, the count and the end flag.
    std::mutex m_mutex;
    std::condition_variable m_cv;
    const int m_workers;
    std::uint64_t m_step = 0;
    std::uint32_t m_time = 0;
    int m_done = 0;
    bool m_end = false;
};

}  // namespace

bool CRecorderClock::Started()
{
    // Both threads are taken to begin their intervals now. The writer must show one pass already,
    // while the marker sleeps before its first, so its count is taken as it stands. Two timed
    // waits mean that both threads are asleep; moving the clock earlier could let one begin its
    // sleep late.
    m_writerSince = m_markerSince = m_clock.Now();
    m_writerPasses = 1;
    m_markerPasses = Hooks().markerPasses;
    return WaitUntil([this] { return Hooks().writerPasses >= m_writerPasses && m_clock.TimedWaits() >= 2; });
}

bool CRecorderClock::Advance(std::uint32_t ms)
{
    m_clock.Advance(ms);
    const std::uint32_t now = m_clock.Now();
    // A thread wakes once for a move of any size and then sleeps from the new time, so a move of
    // 120 ms counts as one pass, not two. In steps of 10 ms the passes fall at 50, 100 and so on.
    // The unsigned difference also holds when the clock wraps.
    if (now - m_writerSince >= kPass) {
        m_writerSince = now;
        ++m_writerPasses;
    }
    if (now - m_markerSince >= kPass) {
        m_markerSince = now;
        ++m_markerPasses;
    }
    return WaitUntil([this] {
        return Hooks().writerPasses >= m_writerPasses && Hooks().markerPasses >= m_markerPasses &&
               m_clock.TimedWaits() >= 2;
    });
}

bool CRecorderClock::Run(std::uint32_t ms)
{
    // Moves in whole steps of 10, so 25 ms becomes 30.
    for (std::uint32_t done = 0; done < ms; done += 10) {
        if (!Advance(10))
            return false;
    }
    return true;
}

std::uint32_t DataEndOf(const Bytes& file)
{
    // Needs a file of at least 40 bytes. A stored data length of 1000 gives 1040.
    return static_cast<std::uint32_t>(kKVCFileHeadSize) + kvc::GetU32(file.data() + kKVCDataLengthOffset);
}

std::vector<RecordSpan> WalkRecords(const Bytes& file, std::uint32_t end)
{
    std::vector<RecordSpan> spans;
    // Kept in 64 bits so that adding a large length cannot wrap round and pass the check against
    // the end.
    std::uint64_t at = kKVCFileHeadSize;
    while (at + kKVCRecordHeadSize <= end && at + kKVCRecordHeadSize <= file.size()) {
        const KVC_RECORD_HEAD head = ReadKVCRecordHead(file.data() + at);
        // With the end at 100, a record at 40 may hold 40 bytes (40 + 20 + 40 = 100); a length of
        // 41 ends the walk.
        if (head.length < 0 || at + kKVCRecordHeadSize + static_cast<std::uint64_t>(head.length) > end)
            break;
        spans.push_back(RecordSpan{static_cast<std::uint32_t>(at),
                                   static_cast<std::uint32_t>(kKVCRecordHeadSize + head.length), head});
        at += kKVCRecordHeadSize + static_cast<std::uint64_t>(head.length);
    }
    return spans;
}

Bytes ReadThroughReader(const std::string& path, bool& opened)
{
    Bytes all;
    IKVCReadFactory* reader = nullptr;
    opened = false;
    if (!CreateKVCReadFactory(&reader))
        return all;
    opened = reader->Open(path.c_str(), nullptr);
    if (opened) {
        Bytes payload;
        while (!reader->IsEnd()) {
            KVC_RECORD_HEAD head;
            const int length = reader->ReadRecordHeader(&head);
            if (length < 0)
                break;
            std::uint8_t bytes[kKVCRecordHeadSize];
            // The head is written out again from its fields, so for a sound file the result equals
            // the data area byte for byte. It is added before its payload, so a payload that fails
            // to read leaves its head as the last bytes.
            WriteKVCRecordHead(head, bytes);
            all.insert(all.end(), bytes, bytes + sizeof bytes);
            if (length > 0) {
                payload.resize(static_cast<std::size_t>(length));
                if (reader->ReadRecordData(payload.data(), length) != length)
                    break;
                all.insert(all.end(), payload.begin(), payload.end());
            }
        }
    }
    reader->Close();
    return all;
}

bool MakeTwentySecondRecording(const std::string& path, TwentySeconds& made)
{
    made = TwentySeconds{};
    // The different shift gives the two videos different pictures, so frames that end up in the
    // wrong stream can be told apart.
    if (!EncodeVideo(0, made.video[0]) || !EncodeVideo(37, made.video[1]))
        return false;
    Hooks().Reset();

    CRecorderClock clock;
    IKVCRecordFactory* writer = nullptr;
    if (!CreateKVCRecordFactory(&writer, nullptr))
        return false;
    const std::uint8_t owner[24] = {};
    if (!writer->StartRecord(path.c_str(), owner) || !clock.Started()) {
        ADD_FAILURE() << "the recording did not start";
        writer->StopRecord();
        return false;
    }
    IKVCRecordStream* video[2] = {};
    IKVCRecordStream* audio[2] = {};
    // The two audio streams have the same kind, source and sub id, so the writer has to keep them
    // apart by something else.
    const bool added = writer->AddStream(KVC_KIND_VIDEO, TwentySeconds::kSource, 0, &video[0]) &&
                       writer->AddStream(KVC_KIND_AUDIO, TwentySeconds::kSource, 0, &audio[0]) &&
                       writer->AddStream(KVC_KIND_VODOZAD, TwentySeconds::kSource, 0, &video[1]) &&
                       writer->AddStream(KVC_KIND_AUDIO, TwentySeconds::kSource, 0, &audio[1]);
    if (!added) {
        ADD_FAILURE() << "AddStream failed";
        writer->StopRecord();
        return false;
    }

    // Must equal the number of media threads below, or Run waits for a report that never comes.
    CSteps steps(2);
    std::atomic<int> refused{0};
    auto media = [&](int n) {
        // A fixed seed per thread gives the same payloads on each run.
        std::mt19937 random(static_cast<unsigned>(n + 1));
        CAudioPacketStream packets;
        int frame = 0, packet = 0;
        std::uint64_t seen = 0;
        std::uint32_t t = 0;
        while (steps.Next(seen, t)) {
            for (; frame < TwentySeconds::kFrames && made.FrameTime(frame) <= t; ++frame) {
                const Bytes& f = made.video[n][static_cast<std::size_t>(frame)];
                if (!video[n]->WriteData(f.data(), static_cast<std::uint32_t>(f.size()), f[0]))
                    ++refused;
            }
            // Packet n is due at n x 20 ms, so packet 50 goes out at 1000. The loop writes all
            // that is due, however far the time has moved.
            for (; packet < TwentySeconds::kPackets && static_cast<std::uint32_t>(packet) * 20 <= t; ++packet) {
                std::uint8_t p[61 + kAudioPacketOverhead];
                for (std::size_t i = kAudioPacketHeadSize; i < kAudioPacketHeadSize + 61; ++i)
                    p[i] = static_cast<std::uint8_t>(random());
                const std::size_t length = packets.Write(AUDIO_CODEC_AMR_WB, p, 61, kAudioFrameSamples);
                if (!audio[n]->WriteData(p, static_cast<std::uint32_t>(length), 1))
                    ++refused;
            }
            // Ends both streams at the step that wrote the last of their data. The null pointers
            // keep later steps from ending them again.
            if (frame == TwentySeconds::kFrames && packet == TwentySeconds::kPackets) {
                if (video[n]) {
                    video[n]->EndStream();
                    audio[n]->EndStream();
                    video[n] = audio[n] = nullptr;
                }
            }
            // Reported even after the streams have ended, since the main thread still counts both
            // workers.
            steps.Done();
        }
    };
    std::thread first(media, 0), second(media, 1);
    bool ran = true;
    // Writes at 0, 10 and so on up to 20000, but does not move the clock after the last step. A
    // failed Advance leaves the loop early, and End below still releases the workers for the
    // joins.
    for (std::uint32_t t = 0; ran && t <= 20000; t += 10) {
        steps.Run(t);
        if (t < 20000)
            ran = clock.Advance(10);
    }
    steps.End();
    first.join();
    second.join();
    writer->StopRecord();
    EXPECT_TRUE(ran) << "the writer's threads did not keep step with the clock";
    EXPECT_EQ(refused, 0);
    return ran && refused == 0;
}

bool MakeSmallRecording(const std::string& path)
{
    Hooks().Reset();
    CRecorderClock clock;
    IKVCRecordFactory* writer = nullptr;
    if (!CreateKVCRecordFactory(&writer, nullptr))
        return false;
    if (!writer->StartRecord(path.c_str(), nullptr) || !clock.Started()) {
        writer->StopRecord();
        return false;
    }
    IKVCRecordStream* video = nullptr;
    IKVCRecordStream* audio = nullptr;
    writer->AddStream(KVC_KIND_VIDEO, 7, 0, &video);
    writer->AddStream(KVC_KIND_AUDIO, 7, 0, &audio);
    // The results of AddStream are not looked at; a null stream pointer stands for failure.
    bool ok = video && audio;
    for (int i = 0; ok && i < 20; ++i) {
        const std::uint8_t key = i % 10 == 0 ? 1 : 0;
        // Frames grow from 40 to 97 bytes and are filled with their own number, with key frames at
        // 0 and 10. The clock moves 50 ms per frame, so the marker makes one pass for each.
        Bytes frame(static_cast<std::size_t>(40 + i * 3), static_cast<std::uint8_t>(i));
        frame[0] = key;
        ok = video->WriteData(frame.data(), static_cast<std::uint32_t>(frame.size()), key) &&
             audio->WriteData(frame.data() + 1, 12, 1) && clock.Advance(50);
    }
    if (ok) {
        video->EndStream();
        audio->EndStream();
    }
    writer->StopRecord();
    return ok;
}

bool IndependentCheck(const std::string& path, const std::string& outdir, std::string& report)
{
    const codectest::RunResult run = codectest::Run({"python3", KVC_CHECK_SCRIPT, path, outdir});
    // Keeps the script's error output too, so that a failed check can show its cause.
    report = run.out + run.err;
    return run.exitCode == 0;
}

bool HaveIndependentReader()
{
    return nettest::HaveProgram("python3");
}

Bytes ReadFileBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty result, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::vector<std::string> FilesEndingWith(const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The size is tested first, because the subtraction would wrap for a name shorter than the
        // suffix.
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name);
    }
    return names;
}

}  // namespace recordtest
