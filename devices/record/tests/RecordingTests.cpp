// A 20-second recording of two media threads on the test clock, walked by
// an independent reader (a Python script written from the file's layout
// tables) and by ffprobe, then played back and sought through the reader.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "RecordTestSupport.h"
#include "codectest/CodecPeer.h"
#include "interfaces/IKVCRead.h"
#include "nettest/ChildProcess.h"

namespace {

using recordtest::Bytes;
using recordtest::TwentySeconds;

// The fixture makes the whole recording afresh for each test, in a temporary folder of its own,
// and keeps the frames as they were handed to WriteData. The tests compare what comes back from
// the file with those frames. A fatal failure in SetUp keeps the test body from running on a
// half-made file.
class TwentySecondRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_dir.File("call.kvc");
        ASSERT_TRUE(recordtest::MakeTwentySecondRecording(m_path, m_made));
    }

    nettest::CTempDir m_dir;
    std::string m_path;
    TwentySeconds m_made;
};

// One "stream" line of the independent reader.
struct CheckedStream {
    int kind = -1, seq = 0, entries = 0, records = 0;
    std::uint32_t source = 0, sub = 0;
    std::string keys, out;
};

// Splits the line at white space and each word at its first '='. A word without '=', such as the
// leading "stream", is dropped, and "keys=0,150" stays one value because a comma does not split.
// When a key occurs twice the later value wins.
std::map<std::string, std::string> Fields(const std::string& line)
{
    std::map<std::string, std::string> fields;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        const auto eq = word.find('=');
        if (eq != std::string::npos)
            fields[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return fields;
}

TEST_F(TwentySecondRecording, IndependentReaderAndFFprobeAgreeWithTheIndex)
{
    if (!recordtest::HaveIndependentReader() || !codectest::HaveFFmpeg())
        GTEST_SKIP() << "python3 and ffprobe are needed";
    std::string report;
    ASSERT_TRUE(recordtest::IndependentCheck(m_path, m_dir.Path(), report)) << report;

    std::istringstream lines(report);
    std::string line;
    std::map<std::string, std::string> file;
    std::vector<CheckedStream> streams;
    while (std::getline(lines, line)) {
        // A copy that is not const, because operator[] is used on it below. A missing field then
        // reads as an empty string, on which stoi and stoul throw, so an incomplete line fails the
        // test instead of passing as 0.
        auto f = Fields(line);
        // With a start position of 0, rfind can match only at the front of the line, which makes
        // this a prefix test.
        if (line.rfind("file ", 0) == 0) {
            file = f;
        } else if (line.rfind("stream ", 0) == 0) {
            CheckedStream s;
            s.kind = std::stoi(f["kind"]);
            s.seq = std::stoi(f["seq"]);
            s.source = static_cast<std::uint32_t>(std::stoul(f["source"]));
            s.sub = static_cast<std::uint32_t>(std::stoul(f["sub"]));
            s.entries = std::stoi(f["entries"]);
            s.records = std::stoi(f["records"]);
            s.keys = f["keys"];
            s.out = f["out"];
            streams.push_back(s);
        }
    }
    EXPECT_EQ(file["total_time"], "20000");
    // Marks every 50 ms from the start to the stop, and the last one.
    EXPECT_GE(std::stoi(file["time_entries"]), 401);
    // Must stop the test here when the count is off: the loop below indexes the four-element
    // arrays by stream number.
    ASSERT_EQ(streams.size(), 4u) << report;

    // In the order added: video 0, audio, vodozad video 5, audio.
    const int kinds[] = {0, 1, 5, 1};
    // The sequence counts streams of the same kind, source and sub-id. The two audio streams share
    // all three and get 1 and 2, while the videos differ in kind and both get 1.
    const int seqs[] = {1, 1, 1, 2};
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const CheckedStream& s = streams[i];
        SCOPED_TRACE("stream " + std::to_string(i));
        EXPECT_EQ(s.kind, kinds[i]);
        EXPECT_EQ(s.seq, seqs[i]);
        EXPECT_EQ(s.source, TwentySeconds::kSource);
        EXPECT_EQ(s.sub, 0u);
        if (s.kind == 1) {
            // Audio has no entries in the index, though all its records are in the file: 20 s of
            // 20 ms packets make 1000.
            EXPECT_EQ(s.entries, 0);
            EXPECT_EQ(s.records, TwentySeconds::kPackets);
            continue;
        }
        EXPECT_EQ(s.entries, TwentySeconds::kFrames);
        // The key list holds frame numbers, not times: 10 s at 15 frames per second is frame 150.
        EXPECT_EQ(s.keys, "0,150");

        // ffprobe reads the extracted payloads as H.264 of the encoded size,
        // key frames exactly where the index says.
        const codectest::ProbedStream probed = codectest::Probe(s.out, "h264");
        EXPECT_EQ(probed.codec, "h264");
        EXPECT_EQ(probed.width, TwentySeconds::kWidth);
        EXPECT_EQ(probed.height, TwentySeconds::kHeight);
        ASSERT_EQ(probed.frames.size(), static_cast<std::size_t>(TwentySeconds::kFrames));
        std::string keys;
        for (std::size_t f = 0; f < probed.frames.size(); ++f) {
            // Builds the list in the same form as the independent reader's, "0,150", so that the
            // two can be compared as strings.
            if (probed.frames[f].key)
                keys += (keys.empty() ? "" : ",") + std::to_string(f);
        }
        EXPECT_EQ(keys, s.keys);
    }
}

// A reading loop hands out every record the media threads wrote, with the
// payload as written.
TEST_F(TwentySecondRecording, ReadingLoopHandsOutEveryFrameAsWritten)
{
    IKVCReadFactory* reader = nullptr;
    ASSERT_TRUE(CreateKVCReadFactory(&reader));
    ASSERT_TRUE(reader->Open(m_path.c_str(), nullptr));
    EXPECT_EQ(reader->GetCurrentTime(), 0u);
    EXPECT_EQ(reader->GetTotalTime(), 20000u);

    int frames[2] = {}, packets = 0, marks = 0;
    std::uint32_t lastMark = 0;
    Bytes payload;
    // The order within one round matters: first the head, which gives the length, then the payload
    // if there is one. The reader's current time is that of the head just read.
    while (!reader->IsEnd()) {
        KVC_RECORD_HEAD head;
        const int length = reader->ReadRecordHeader(&head);
        // Checked before the resize, where a negative length would turn into a huge size.
        ASSERT_GE(length, 0);
        EXPECT_EQ(reader->GetCurrentTime(), head.time);
        payload.resize(static_cast<std::size_t>(length));
        if (length > 0) {
            ASSERT_EQ(reader->ReadRecordData(payload.data(), length), length);
        }
        if (head.kind == 0 || head.kind == 5) {
            const int n = head.kind == 0 ? 0 : 1;
            // Counts per video stream and doubles as the index into the frames made. The check
            // below keeps an extra record from reading past their end.
            const int i = frames[n]++;
            ASSERT_LT(i, TwentySeconds::kFrames);
            EXPECT_EQ(payload, m_made.video[n][static_cast<std::size_t>(i)]) << "frame " << i;
            EXPECT_EQ(head.flag, payload[0]);
            // The clock moves in steps of 10 ms, so a frame is stamped with the first step at or
            // after its due time. Frame 1 is due at 66 ms and gets (66 + 9) / 10 * 10 = 70; frame
            // 150 is due at 10000 and keeps it.
            EXPECT_EQ(head.time, (m_made.FrameTime(i) + 9) / 10 * 10);
        } else if (head.kind == 1) {
            ++packets;
            EXPECT_EQ(head.flag, 1);
        } else if (head.kind == 2) {
            EXPECT_GE(head.time, lastMark);
            lastMark = head.time;
            ++marks;
        }
    }
    EXPECT_EQ(frames[0], TwentySeconds::kFrames);
    EXPECT_EQ(frames[1], TwentySeconds::kFrames);
    EXPECT_EQ(packets, 2 * TwentySeconds::kPackets);
    EXPECT_GE(marks, 400);
    KVC_RECORD_HEAD head;
    // At the end of the data the reader answers -1, not 0, because 0 is the length of a valid
    // record without payload.
    EXPECT_EQ(reader->ReadRecordHeader(&head), -1);
    EXPECT_EQ(reader->ReadRecordHeader(nullptr), -1);
    reader->Close();
}

// Collects what Seek replays. Head and payload are copied, so the checks can run after Seek has
// returned without leaning on the reader's own buffers. A null payload is accepted only together
// with length 0.
class CReplay : public IKVCReadEvent {
public:
    struct Delivered {
        int counter;
        KVC_RECORD_HEAD head;
        Bytes data;
    };
    void OnReadRecord(int counter, KVC_RECORD_HEAD* head, std::uint8_t* data, int length) override
    {
        Delivered d{counter, *head, {}};
        if (data)
            d.data.assign(data, data + length);
        else
            EXPECT_EQ(length, 0);
        records.push_back(std::move(d));
    }
    std::vector<Delivered> records;
};

TEST_F(TwentySecondRecording, SeekToTwelveSecondsReplaysFromTheTenSecondKeyFrame)
{
    CReplay replay;
    IKVCReadFactory* reader = nullptr;
    ASSERT_TRUE(CreateKVCReadFactory(&reader));
    ASSERT_TRUE(reader->Open(m_path.c_str(), &replay));
    ASSERT_TRUE(reader->Seek(12000));

    // Both video streams, in file order, from frame 150 (10 s) through frame
    // 180 (12 s); no audio.
    const int first = 150, last = 180;
    // 31 frames for each of the two streams, 62 in all. They are complete as soon as Seek returns,
    // so the replay runs inside that call.
    ASSERT_EQ(replay.records.size(), static_cast<std::size_t>(2 * (last - first + 1)));
    for (std::size_t r = 0; r < replay.records.size(); ++r) {
        const auto& d = replay.records[r];
        // The first 31 records belong to the kind 0 stream and the rest to kind 5. Record 30 is
        // frame 180 of the first; record 31 gives 150 + 31 - 31 = 150, the first frame of the
        // second.
        const int n = r <= static_cast<std::size_t>(last - first) ? 0 : 1;
        const int frame = first + static_cast<int>(r) - n * (last - first + 1);
        SCOPED_TRACE("replayed " + std::to_string(r));
        EXPECT_EQ(d.head.kind, n == 0 ? 0 : 5);
        EXPECT_EQ(d.counter, frame);
        EXPECT_EQ(d.data, m_made.video[n][static_cast<std::size_t>(frame)]);
    }
    EXPECT_EQ(replay.records.front().head.flag, 1);
    EXPECT_EQ(replay.records.front().head.time, 10000u);

    // Reading goes on from the mark before the target.
    EXPECT_EQ(reader->GetCurrentTime(), 11950u);
    KVC_RECORD_HEAD head;
    ASSERT_GE(reader->ReadRecordHeader(&head), 0);
    EXPECT_LE(head.time, 12000u);
    EXPECT_GE(head.time, 11900u);
    reader->Close();
}

TEST_F(TwentySecondRecording, SeekEdges)
{
    CReplay replay;
    IKVCReadFactory* reader = nullptr;
    ASSERT_TRUE(CreateKVCReadFactory(&reader));
    ASSERT_TRUE(reader->Open(m_path.c_str(), &replay));
    KVC_RECORD_HEAD first;
    // Read before the first Seek, as the measure for where a seek to the start must land.
    ASSERT_GE(reader->ReadRecordHeader(&first), 0);

    // 0 and 1 ms go to the start, replaying the first key frames.
    for (std::uint32_t ms : {0u, 1u}) {
        replay.records.clear();
        ASSERT_TRUE(reader->Seek(ms));
        EXPECT_EQ(reader->GetCurrentTime(), 0u);
        KVC_RECORD_HEAD head;
        ASSERT_GE(reader->ReadRecordHeader(&head), 0);
        EXPECT_EQ(head.kind, first.kind) << ms;
        EXPECT_EQ(head.time, first.time) << ms;
        // One record per video stream: frame 0 is both the key frame and the last frame due, so
        // nothing follows it.
        ASSERT_EQ(replay.records.size(), 2u) << ms;
        EXPECT_EQ(replay.records[0].counter, 0);
        EXPECT_EQ(replay.records[0].data, m_made.video[0][0]);
    }

    // Past the end: at the last mark, which is the end of the data; the
    // time stays.
    ASSERT_TRUE(reader->Seek(5000));
    const std::uint32_t before = reader->GetCurrentTime();
    EXPECT_EQ(before, 4950u);
    // The second value is the largest 32-bit time, where a sum made from it would wrap round to a
    // small one.
    for (std::uint32_t ms : {30000u, 0xFFFFFFFFu}) {
        ASSERT_TRUE(reader->Seek(ms));
        EXPECT_TRUE(reader->IsEnd()) << ms;
        EXPECT_EQ(reader->GetCurrentTime(), before) << ms;
    }
    reader->Close();

    // Without an event nothing is replayed and the position is the same.
    ASSERT_TRUE(CreateKVCReadFactory(&reader));
    ASSERT_TRUE(reader->Open(m_path.c_str(), nullptr));
    ASSERT_TRUE(reader->Seek(12000));
    EXPECT_EQ(reader->GetCurrentTime(), 11950u);
    reader->Close();
}

}  // namespace
