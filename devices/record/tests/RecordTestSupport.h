#pragma once
// What the recording tests share: a driver that moves the test clock and
// lets the writer's two threads run their passes, the 20-second recording of
// two media threads, and walks over a file's records.
#include <cstdint>
#include <string>
#include <vector>

#include "base/TestClock.h"
#include "interfaces/IKVCRecord.h"
#include "interfaces/KVCRecordFormat.h"

namespace recordtest {

using Bytes = std::vector<std::uint8_t>;

// Moves the test clock for one writer. After each move it waits until the
// writer and marker threads that were due have run their pass and both sleep
// again, so a recording on the test clock comes out the same every time.
class CRecorderClock {
public:
    explicit CRecorderClock(std::uint32_t startMs = 1000) : m_clock(startMs) {}

    // After StartRecord: true once the writer's first pass is done and both
    // threads sleep.
    bool Started();
    // One move of at most 50 ms; true when the due passes ran.
    bool Advance(std::uint32_t ms);
    // Advance in steps of 10 ms.
    bool Run(std::uint32_t ms);
    std::uint32_t Now() const { return m_clock.Now(); }
    CTestClock& Clock() { return m_clock; }

private:
    CTestClock m_clock;
    std::uint32_t m_writerSince = 0;
    std::uint32_t m_markerSince = 0;
    std::uint64_t m_writerPasses = 0;
    std::uint64_t m_markerPasses = 0;
};

// A record found in a file: where its head stands and its whole length.
struct RecordSpan {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    KVC_RECORD_HEAD head;
};

// The whole records from offset 40 up to end (40 + D of a finished file, or
// the length of a cut one).
std::vector<RecordSpan> WalkRecords(const Bytes& file, std::uint32_t end);
std::uint32_t DataEndOf(const Bytes& file);

// Every record the reader hands out in a plain reading loop, heads written
// back as bytes and followed by their payloads. opened: whether Open took
// the file.
Bytes ReadThroughReader(const std::string& path, bool& opened);

// The recording of two media threads over 20 s of the test clock: each
// writes a video stream (kinds 0 and 5) of 160 x 120 H.264 at 15 frames per
// second with key frames at 0 and 10 s, and an audio stream (kind 1, flag 1)
// of a 20 ms packet every 20 ms. All four streams share one source and
// sub-id 0, so the audio streams get sequences 1 and 2.
struct TwentySeconds {
    static constexpr std::uint32_t kSource = 0x5EC0DE;
    static constexpr int kFrames = 300;
    static constexpr int kPackets = 1000;
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;
    // The frames as handed to WriteData, per video stream (kind 0, kind 5).
    std::vector<Bytes> video[2];
    std::uint32_t FrameTime(int i) const { return static_cast<std::uint32_t>(i * 1000 / 15); }
};

// Empty on failure (ADD_FAILURE has said why).
bool MakeTwentySecondRecording(const std::string& path, TwentySeconds& made);

// The recording file of a writer that recorded the given records on the test
// clock, used where a test needs a small file to break: a video stream with
// a key frame, audio, and time marks.
bool MakeSmallRecording(const std::string& path);

// Runs the independent reader (a Python script written from the layout
// tables alone) on a finished file; true when it found no fault. Its lines,
// or the fault, go to report.
bool IndependentCheck(const std::string& path, const std::string& outdir, std::string& report);
bool HaveIndependentReader();

Bytes ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const Bytes& bytes);
// The files of folder whose names end with suffix.
std::vector<std::string> FilesEndingWith(const std::string& folder, const std::string& suffix);

}  // namespace recordtest
